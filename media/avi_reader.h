#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>

#include "media/avi_format.h"

namespace quorvex {

// Thrown for any file the reader cannot show; what() is always
// "Cannot open AVI", whatever the reason.
class AviError : public std::runtime_error {
 public:
  AviError() : std::runtime_error("Cannot open AVI") {}
};

// Decodes a RIFF AVI holding one video stream (stream 0, 'vids') of 8-bit
// paletted or 24-bit DIBs, uncompressed (BI_RGB) or RLE8 (8-bit only), in
// '00db'/'00dc' chunks of the 'movi' list, possibly grouped in 'rec ' lists.
// idx1 is not needed. Other chunks and streams are skipped.
//
// RLE8 frames are drawn onto the previous frame, so pixels a frame skips
// (delta, early end of line or bitmap) keep their earlier value; the first
// frame starts from palette entry 0. Pixel indices past the palette are black.
// The frame time comes from avih, or from the stream's scale/rate when avih
// holds zero.
//
// Throws AviError on anything malformed, truncated or unsupported, on
// dimensions outside 1..4096 and on files without frames.
AviAnimation ReadAvi(std::span<const uint8_t> bytes);

// Reads the whole file, then ReadAvi. Throws AviError as well when the file
// cannot be read.
AviAnimation ReadAviFile(const std::filesystem::path& path);

}  // namespace quorvex
