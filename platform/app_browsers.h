#pragma once

namespace quorvex {

// Chromium-family browsers that know --app, most common first: what opens a
// compiled site's window, and the manual for root.
inline constexpr const char* kAppBrowsers[] = {
    "chromium",      "chromium-browser", "google-chrome", "google-chrome-stable",
    "brave-browser", "microsoft-edge",   "vivaldi",
};

// The switch without which these browsers refuse to start for root.
inline constexpr const char* kRootBrowserSwitch = "--no-sandbox";

}  // namespace quorvex
