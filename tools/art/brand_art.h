#pragma once

#include <QImage>

// The product's own pictures: the splash, the about box's logo, the
// application icon, and the built-in default icon of a compiled project.
namespace quorvex::art {

// 400x300: the mark and name on a deep navy ground.
QImage DrawSplash();

// 128x35, at most 16 colours, on silver: the about box maps its white, silver,
// grey and black entries to the system's button colours, so the logo sits on
// the dialog's face.
QImage DrawLogo();

// The mark on its navy tile, `size` pixels square, transparent around it.
QImage DrawAppIcon(int size);

// 32x32, at most 16 colours and a transparent entry: a web page with a globe,
// shown for a project that has no icon of its own.
QImage DrawDefaultProjectIcon();

}  // namespace quorvex::art
