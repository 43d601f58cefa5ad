#pragma once

#include <QFont>
#include <QString>

// The one typeface of the art. Every machine that builds the program has it
// (tools/bootstrap.sh installs it), so the pictures come out the same on each.
namespace quorvex::art {

inline constexpr const char* kTypeface = "DejaVu Sans";

// The typeface at a pixel size and weight.
QFont Typeface(int pixel_size, QFont::Weight weight = QFont::Normal, double letter_spacing = 0);

// `font` made smaller a pixel at a time while `text` is wider than `width`
// and the size is above `min_pixel_size`.
QFont ShrunkToFit(QFont font, const QString& text, double width, int min_pixel_size = 1);

// Throws std::runtime_error naming the missing typeface when the system does
// not have it: the art would otherwise be drawn in whatever font stands in.
// REQUIRES: a QGuiApplication exists.
void RequireTypeface();

}  // namespace quorvex::art
