#pragma once

#include <QImage>

// Pictures whose transparent parts are magenta (255, 0, 255), as the skin and
// the picture buttons need them: the result is opaque RGB32, magenta exactly
// where the drawing is transparent and never magenta anywhere else.
namespace quorvex::art {

// The skin's shape: pixels at least half covered are inside, their colour laid
// over `edge` (so anti-aliased borders blend into the outline); the rest are
// magenta. REQUIRES: `drawing` is ARGB32 premultiplied.
QImage KeyedByCoverage(const QImage& drawing, const QColor& edge);

// A picture button: every pixel the drawing touches is laid over the pixel of
// `backdrop` (the skin beneath the button) at the same place, so its soft
// edges blend into the skin; untouched pixels are magenta.
// REQUIRES: `drawing` is ARGB32 premultiplied, `backdrop` has its size.
QImage KeyedOver(const QImage& drawing, const QImage& backdrop);

}  // namespace quorvex::art
