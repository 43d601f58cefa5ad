#pragma once

#include <QImage>
#include <QRect>
#include <string>
#include <vector>

// The picture buttons of the main window's rail. Each picture is opaque with
// magenta where the skin should show through; its soft edges are already
// blended into the skin beneath it.
namespace quorvex::art {

enum class ButtonState { kNormal, kHot, kDown, kDisabled };

enum class ButtonShape { kRail, kCompile, kHelp };

struct PictureButton {
  std::string name;     // file stem: "open" gives button-open.png
  QRect place;          // in the window's client area
  const char* caption;  // drawn beside the glyph on rail buttons; empty for none
  ButtonShape shape;
};

// Open, New, Save, Save As, Exit, Compile and Help.
const std::vector<PictureButton>& PictureButtons();

// The states a button is drawn in: normal, hot and down for all; Compile also
// disabled, the picture shown while compiling is not available.
std::vector<ButtonState> StatesOf(const PictureButton& button);

// "" for the normal state, else "-hot", "-down" or "-disabled".
std::string StateSuffix(ButtonState state);

// REQUIRES: `skin` is the picture DrawSkin returns.
QImage DrawButton(const PictureButton& button, ButtonState state, const QImage& skin);

}  // namespace quorvex::art
