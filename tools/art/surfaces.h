#pragma once

#include <QImage>

// Tiles and small glyphs the window's controls use.
namespace quorvex::art {

// 64x64, seamless: the pages' wallpaper, a warm paper with a faint weave.
QImage DrawWallpaper();

// 271x167, seamless: the tile inside the hint balloons, a pale aqua.
QImage DrawHintTile();

enum class ChooserGlyph { kFolder, kPage, kProgram };

// 16x16 glyphs of the edit fields' chooser buttons: the web directory, the
// start page and the output program. Transparent around the drawing.
QImage DrawChooserGlyph(ChooserGlyph glyph);

}  // namespace quorvex::art
