#pragma once

#include <cstdint>
#include <vector>

#include "media/avi_format.h"

namespace quorvex {

enum class AviEncoding {
  kRgb24,      // 24-bit DIBs, BI_RGB, '00db' chunks.
  kPaletted8,  // 8-bit DIBs with a palette, BI_RGB, '00db' chunks.
  kRle8,       // 8-bit DIBs with a palette, BI_RLE8, '00dc' chunks; every frame complete.
};

// Encodes `animation` as a RIFF AVI with one video stream and an idx1 index.
// Pixels' top bytes are ignored. For the paletted encodings the palette holds
// the frames' colours in order of first use.
//
// REQUIRES: 1 <= width, height <= 4096; at least one frame; every frame holds
// width * height pixels; 1 <= microseconds_per_frame <= UINT32_MAX.
// Throws std::invalid_argument when these do not hold, or when a paletted
// encoding is asked for frames using more than 256 colours.
std::vector<uint8_t> WriteAvi(const AviAnimation& animation, AviEncoding encoding);

}  // namespace quorvex
