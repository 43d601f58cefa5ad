#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the main window's controls lie, in the window's client area (602x400),
// and where the skin picture (600x400) is placed in it. The skin is drawn so
// that each control sits on the part of the picture made for it.
namespace quorvex::art::shell {

inline constexpr QSize kSkinSize{600, 400};
inline constexpr QPoint kSkinOrigin{1, 0};

inline constexpr QRect kCloseMark{566, 50, 19, 20};
inline constexpr QRect kMinimiseMark{526, 51, 19, 19};
inline constexpr QRect kAboutSpot{144, 52, 73, 17};
inline constexpr QRect kPageFrame{148, 79, 425, 292};

inline constexpr QRect kOpenButton{14, 8, 100, 39};
inline constexpr QRect kNewButton{14, 48, 100, 39};
inline constexpr QRect kSaveButton{14, 88, 100, 39};
inline constexpr QRect kSaveAsButton{14, 128, 100, 39};
inline constexpr QRect kExitButton{14, 199, 100, 39};
inline constexpr QRect kCompileButton{89, 271, 39, 59};
inline constexpr QRect kHelpButton{90, 344, 36, 35};

// A client-area rectangle in the skin picture's coordinates.
constexpr QRect OnSkin(const QRect& client) { return client.translated(-kSkinOrigin); }

}  // namespace quorvex::art::shell
