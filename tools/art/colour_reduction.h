#pragma once

#include <QImage>

namespace quorvex::art {

// The picture redrawn in at most `max_colours` colours (median cut over its
// pixels, each pixel then taking the nearest colour), without dithering, so
// that pictures cut from it stay still where they do not change.
// REQUIRES: 1 <= max_colours.
QImage ReduceColours(const QImage& picture, int max_colours);

}  // namespace quorvex::art
