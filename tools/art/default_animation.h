#pragma once

#include "media/avi_format.h"

namespace quorvex::art {

inline constexpr int kAnimationWidth = 60;
inline constexpr int kAnimationHeight = 39;

// The default animation: a turning globe with a spark on an orbit around it,
// on navy; 24 frames that loop seamlessly, in at most 256 colours shared by
// every frame, so that it encodes as one paletted AVI.
AviAnimation MakeDefaultAnimation();

}  // namespace quorvex::art
