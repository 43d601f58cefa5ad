/*
 * Copies values between PreferenceValues and a settings list by walking two tables that pair a
 * setting's key with the member holding it. Both directions take the first table, then Days, then
 * the second, so the rows' order is the order in which an empty list receives its entries. A flag
 * added to the struct is neither read nor stored until it has a row here.
 */
#include "project/preference_values.h"

#include <charconv>
#include <stdexcept>
#include <string>
#include <string_view>

#include "project/setting_keys.h"

namespace quorvex {
namespace {

// The pointer to member lets one loop read or assign whichever bool the row selects.
struct FlagKey {
  std::string_view name;
  bool PreferenceValues::*value;
};

// The flags stored before Days, then those stored after it.
constexpr FlagKey kFlagsBeforeDays[] = {
    {kInstallFile, &PreferenceValues::InstallFile},
    {kWebSeperateData, &PreferenceValues::WebSeperateData},
    {kOverwrite, &PreferenceValues::Overwrite},
    {kTimeOut, &PreferenceValues::TimeOut},
};
constexpr FlagKey kFlagsAfterDays[] = {
    {kCustomAVI, &PreferenceValues::CustomAVI},
    {kCustomIcon, &PreferenceValues::CustomIcon},
    {kAllowFind, &PreferenceValues::AllowFind},
    {kAllowSearch, &PreferenceValues::AllowSearch},
    {kAllowPrint, &PreferenceValues::AllowPrint},
    {kAllowHome, &PreferenceValues::AllowHome},
    {kAllowMenu, &PreferenceValues::AllowMenu},
    {kMaximize, &PreferenceValues::Maximize},
    {kAllowMail, &PreferenceValues::AllowMail},
    {kAllowSource, &PreferenceValues::AllowSource},
    {kAllowFavorites, &PreferenceValues::AllowFavorites},
    {kProvideLinks, &PreferenceValues::ProvideLinks},
};

// from_chars accepts neither leading blanks nor a plus sign, and comparing `stop` with `end`
// refuses trailing text: "-5" gives -5, while " 30", "+30", "30 days" and a number too large for
// an int throw.
int ParseDays(const std::string& text) {
  if (text.empty()) return PreferenceValues::kDefaultDays;
  int days = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, days);
  if (error != std::errc() || stop != end)
    throw std::invalid_argument("'" + text + "' is not a valid integer value");
  return days;
}

}  // namespace

PreferenceValues PreferenceValues::FromSettings(const SettingsList& settings) {
  PreferenceValues values;
  for (const FlagKey& key : kFlagsBeforeDays) values.*key.value = settings.Flag(key.name);
  values.Days = ParseDays(settings.Value(kDays));
  for (const FlagKey& key : kFlagsAfterDays) values.*key.value = settings.Flag(key.name);
  return values;
}

void PreferenceValues::StoreIn(SettingsList& settings) const {
  const auto store_flag = [&](const FlagKey& key) {
    settings.SetValue(key.name, this->*key.value ? "1" : "0");
  };
  for (const FlagKey& key : kFlagsBeforeDays) store_flag(key);
  settings.SetValue(kDays, std::to_string(Days));
  for (const FlagKey& key : kFlagsAfterDays) store_flag(key);
}

}  // namespace quorvex
