#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>
#include <initializer_list>
#include <span>

#include "ui/widgets/balloon_hint.h"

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

// A push button of a page: its object name, place, caption and hint, and
// whether it is one of the rounded buttons.
struct ButtonRow {
  const char* name;
  QRect place;
  const char* caption;
  const char* hint;
  bool rounded;
};

// Makes the buttons of `rows` on `page`, their captions fitted and their
// hints attached.
void AddButtons(QWidget& page, std::span<const ButtonRow> rows, BalloonHint& hints);
// The button of `page` named `name`; a name the page does not have is a
// programming error (std::logic_error).
QPushButton& FindButton(const QWidget& page, const char* name);
// A sunken frame on `page` at `place`.
void AddFrame(QWidget& page, QRect place);
// Moves the keyboard focus through the controls of `page` named `names`, in
// that order.
void SetTabOrder(QWidget& page, std::initializer_list<const char*> names);

}  // namespace quorvex::ui
