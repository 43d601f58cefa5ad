#pragma once

#include <QImage>
#include <QString>
#include <vector>

// Every picture the GUI program takes from its resources, with the file name
// it is written under (and the name it has in the resource file, under /art).
namespace quorvex::art {

struct NamedPicture {
  QString file_name;
  QImage picture;
};

// The skin, the picture buttons in their states, the wallpaper, the hint
// tile, the chooser glyphs, the splash, the logo, the application icon in
// several sizes and the default project icon.
// REQUIRES: a QGuiApplication exists (the pictures hold text).
std::vector<NamedPicture> DrawGuiArt();

// The resource file that lists `pictures` under the prefix /art.
QByteArray ResourceFileFor(const std::vector<NamedPicture>& pictures);

}  // namespace quorvex::art
