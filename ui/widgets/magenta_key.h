#pragma once

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QRgb>

namespace quorvex::ui {

// The transparent colour of the program's art: skin and button pixels of this
// colour are left out when drawn and lie outside the shape they give.
inline constexpr QRgb kMagenta = qRgb(255, 0, 255);

// A copy of `picture` (ARGB32) in which every magenta pixel is fully transparent.
QImage KeyOutMagenta(const QImage& picture);

// The region of every pixel of `picture` that is not magenta, offset by `origin`.
QRegion OpaqueRegion(const QImage& picture, QPoint origin = {});

}  // namespace quorvex::ui
