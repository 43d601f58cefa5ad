#pragma once

#include <QPushButton>
#include <QWidget>

namespace quorvex::ui {

// Puts a page of the main window on the tiled wallpaper of the program's art.
void UseWallpaper(QWidget& sheet);

// Sets the narrower text of the pages whose controls are packed tightly, so
// that captions fit the controls' places.
void UseCompactText(QWidget& sheet);

// Draws `button` as the pages' rounded buttons.
void MakeRounded(QPushButton& button);

}  // namespace quorvex::ui
