#pragma once

#include <QImage>

namespace quorvex::art {

// The main window's skin, 600x400: a navy rail on the left that carries the
// picture buttons, a cream body with a navy title band (product name under the
// about spot, minimise and close marks under their hot spots) and a recessed
// well for the page area. Magenta outside the window's shape.
QImage DrawSkin();

}  // namespace quorvex::art
