#pragma once

#include <cstdint>
#include <vector>

#include "media/avi_format.h"

namespace quorvex::viewer {

// Encodes an animation as an animated PNG: 8-bit RGB, every frame whole
// (fcTL with dispose "none" and blend "source"), looping for ever, each frame
// deflated with zlib. A single frame gives a plain PNG that browsers show as
// a still picture. REQUIRES: the animation as ReadAvi returns it (at least
// one frame, width * height pixels each).
std::vector<uint8_t> EncodeAnimatedPng(const AviAnimation& animation);

}  // namespace quorvex::viewer
