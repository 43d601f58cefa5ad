#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace quorvex::ui {

// Puts a page of the main window on the tiled wallpaper of the program's art.
void UseWallpaper(QWidget& sheet);

// The pages' designed sizes leave less room for captions than the program's
// font takes: these draw a caption wider than its room narrower (down to 70 %
// of its width) until it fits. The room of a check box or button is what its
// place leaves beside the indicator or inside the frame.
void FitCaption(QWidget& control, QString caption, int room);
void FitCaption(QCheckBox& box);
void FitCaption(QPushButton& button);

// Draws `bar` as the small caption bar over a list or grid of a page.
void MakeCaptionBar(QLabel& bar);

// Draws `button` as the pages' rounded buttons.
void MakeRounded(QPushButton& button);

}  // namespace quorvex::ui
