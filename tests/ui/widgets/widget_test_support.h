#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QtGlobal>
#include <ostream>

// Texts in failure messages as text, not as a list of UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace quorvex::testing {

// Saves `picture` as <name>.png in the directory that QUORVEX_SHOT_DIR names,
// when it names one, so that a person can look at what the widgets draw.
inline void SaveShot(const QImage& picture, const QString& name) {
  const QString directory = qEnvironmentVariable("QUORVEX_SHOT_DIR");
  if (directory.isEmpty()) return;
  QDir().mkpath(directory);
  picture.save(QDir(directory).filePath(name + QStringLiteral(".png")));
}

// A picture of `size` filled with `colour`.
inline QImage Filled(QSize size, QRgb colour) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(colour);
  return picture;
}

}  // namespace quorvex::testing
