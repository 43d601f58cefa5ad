/*
 * Collects the GUI's pictures under their file names and builds the text of the resource file that
 * lists them. DrawGuiArt gathers the images in one vector; ResourceFileFor reads only the names
 * from such a vector, so passing it the same vector keeps the list and the pictures in step.
 */
#include "tools/art/gui_art.h"

#include "tools/art/brand_art.h"
#include "tools/art/buttons.h"
#include "tools/art/skin.h"
#include "tools/art/surfaces.h"

namespace quorvex::art {

std::vector<NamedPicture> DrawGuiArt() {
  std::vector<NamedPicture> art;
  // Drawn before the buttons because every DrawButton call takes the finished skin.
  const QImage skin = DrawSkin();
  art.push_back({QStringLiteral("skin.png"), skin});
  for (const PictureButton& button : PictureButtons()) {
    for (ButtonState state : StatesOf(button)) {
      // One picture per state; the button's name and the state's suffix together must be unique,
      // or two pictures would share a file name.
      art.push_back({QString::fromStdString("button-" + button.name + StateSuffix(state) + ".png"),
                     DrawButton(button, state, skin)});
    }
  }
  art.push_back({QStringLiteral("wallpaper.png"), DrawWallpaper()});
  art.push_back({QStringLiteral("hint.png"), DrawHintTile()});
  art.push_back({QStringLiteral("glyph-folder.png"), DrawChooserGlyph(ChooserGlyph::kFolder)});
  art.push_back({QStringLiteral("glyph-page.png"), DrawChooserGlyph(ChooserGlyph::kPage)});
  art.push_back({QStringLiteral("glyph-program.png"), DrawChooserGlyph(ChooserGlyph::kProgram)});
  art.push_back({QStringLiteral("splash.png"), DrawSplash()});
  art.push_back({QStringLiteral("logo.png"), DrawLogo()});
  // 64 and 128 for desktops that show the installed icon at those sizes.
  for (int size : {16, 32, 48, 64, 128, 256})
    art.push_back({QStringLiteral("icon-%1.png").arg(size), DrawAppIcon(size)});
  art.push_back({QStringLiteral("default-icon.png"), DrawDefaultProjectIcon()});
  return art;
}

// An empty list still gives a complete document, with no file entries.
QByteArray ResourceFileFor(const std::vector<NamedPicture>& pictures) {
  QByteArray qrc = "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/art\">\n";
  for (const NamedPicture& picture : pictures)
    qrc += "  <file>" + picture.file_name.toUtf8() + "</file>\n";
  qrc += "</qresource>\n</RCC>\n";
  return qrc;
}

}  // namespace quorvex::art
