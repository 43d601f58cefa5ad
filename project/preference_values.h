#pragma once

#include "project/settings_list.h"

namespace quorvex {

// The values that the preferences page's check boxes and spin box hold,
// declared in the order in which they are stored.
struct PreferenceValues {
  // Days shown when the settings have none.
  static constexpr int kDefaultDays = 30;

  bool InstallFile = false;
  bool WebSeperateData = false;
  bool Overwrite = false;
  bool TimeOut = false;
  int Days = kDefaultDays;
  bool CustomAVI = false;
  bool CustomIcon = false;
  bool AllowFind = false;
  bool AllowSearch = false;
  bool AllowPrint = false;
  bool AllowHome = false;
  bool AllowMenu = false;
  bool Maximize = false;
  bool AllowMail = false;
  bool AllowSource = false;
  bool AllowFavorites = false;
  bool ProvideLinks = false;

  // The values as the page shows them for `settings`: a flag is on only for
  // exactly "1", and a missing Days gives kDefaultDays. Throws
  // std::invalid_argument ("'VALUE' is not a valid integer value") when Days
  // is present but no decimal integer.
  static PreferenceValues FromSettings(const SettingsList& settings);

  // Sets all seventeen keys in `settings` in declaration order: flags as "1"
  // or "0", Days in decimal. Entries already present keep their place; the
  // others are appended.
  void StoreIn(SettingsList& settings) const;

  bool operator==(const PreferenceValues&) const = default;
};

}  // namespace quorvex
