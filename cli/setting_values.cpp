/*
 * Judges a setting's value by the kind of its key and words the refusals. Rules kept elsewhere are
 * asked there: days go to the compile's own ExpiryProblem, destinations to kDestinations. Both
 * functions hand back text and print nothing.
 */
#include "cli/setting_values.h"

#include "compiler/web_prefs.h"
#include "project/setting_keys.h"
#include "project/settings_list.h"

namespace quorvex {
namespace {

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Whether the compile takes `value` as a number of days.
bool IsDays(std::string_view value) {
  // ExpiryProblem takes a settings list, not a single value, so a throwaway list is built here
  // with just the time-out flag and the days; no project's settings are touched.
  SettingsList prefs;
  prefs.SetValue(kTimeOut, "1");
  prefs.SetValue(kDays, value);
  return !ExpiryProblem(prefs);
}

}  // namespace

std::optional<std::string> ValueFormProblem(const SettingKey& key, std::string_view value) {
  if (value.empty()) return std::nullopt;
  const std::string name(key.name);
  switch (key.kind) {
    case SettingKind::kFlag:
      if (value == "0" || value == "1") return std::nullopt;
      return "the value of " + name + " must be 0 or 1, not " + Quoted(value);
    case SettingKind::kDays:
      if (IsDays(value)) return std::nullopt;
      return "the value of " + name + " must be a whole number from 1 to " +
             std::to_string(kMaxDays) + ", not " + Quoted(value);
    case SettingKind::kDestination: {
      // Filled while the loop searches, so it is complete just when no destination matched, which
      // is the one case that reads it.
      std::string listed;
      for (const std::string_view destination : kDestinations) {
        if (value == destination) return std::nullopt;
        listed += (listed.empty() ? "" : ", ") + Quoted(destination);
      }
      return "the value of " + name + " must be one of " + listed + ", not " + Quoted(value);
    }
    default:
      return std::nullopt;
  }
}

std::string UnknownKeyMessage(std::string_view name) {
  std::string message = "unknown key " + Quoted(name);
  if (const auto nearest = NearestSettingKey(name)) {
    return message + "; did you mean " + Quoted(*nearest) + "?";
  }
  return message + " (--force sets it all the same)";
}

}  // namespace quorvex
