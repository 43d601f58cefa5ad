#pragma once

#include <QColor>

// The colours every picture of the program is drawn from: a deep navy frame,
// warm cream pages (the page transition's background is cream too), an orange
// accent for what acts and a teal accent for what informs.
namespace quorvex::art {

inline const QColor kNavyDeep{14, 24, 46};
inline const QColor kNavy{24, 40, 74};
inline const QColor kSlate{44, 68, 112};
inline const QColor kSlateLight{78, 106, 156};
inline const QColor kMist{196, 208, 228};
inline const QColor kCream{255, 247, 236};
inline const QColor kCreamDeep{255, 234, 206};
inline const QColor kSand{236, 214, 184};
inline const QColor kOrange{242, 133, 36};
inline const QColor kOrangeLight{255, 178, 92};
inline const QColor kOrangeDeep{206, 96, 18};
inline const QColor kTeal{32, 170, 160};
inline const QColor kTealLight{120, 216, 206};
inline const QColor kInk{30, 36, 48};
inline const QColor kWhite{255, 255, 255};

// The transparent colour of the skin and the picture buttons.
inline const QColor kMagenta{255, 0, 255};

// `a` moved towards `b` by `t` (0..1).
QColor Mix(const QColor& a, const QColor& b, double t);

}  // namespace quorvex::art
