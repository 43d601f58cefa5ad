/*
 * Supplies the art's font at pixel sizes, shrinks a font until a text fits, and checks that the
 * typeface is installed.
 */
#include "tools/art/typeface.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>
#include <stdexcept>
#include <string>

namespace quorvex::art {

QFont Typeface(int pixel_size, QFont::Weight weight, double letter_spacing) {
  QFont font(QString::fromLatin1(kTypeface));
  font.setPixelSize(pixel_size);
  font.setWeight(weight);
  font.setHintingPreference(QFont::PreferNoHinting);
  if (letter_spacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letter_spacing);
  return font;
}

QFont ShrunkToFit(QFont font, const QString& text, double width, int min_pixel_size) {
  // The minimum size wins over the width, so the returned font can still be too wide for the text.
  // A font sized in points reports a pixel size of -1 and comes back unchanged.
  while (QFontMetricsF(font).horizontalAdvance(text) > width && font.pixelSize() > min_pixel_size) {
    font.setPixelSize(font.pixelSize() - 1);
  }
  return font;
}

void RequireTypeface() {
  if (!QFontDatabase::families().contains(QString::fromLatin1(kTypeface))) {
    throw std::runtime_error(std::string("the typeface \"") + kTypeface +
                             "\" is not installed (Debian package fonts-dejavu-core)");
  }
}

}  // namespace quorvex::art
