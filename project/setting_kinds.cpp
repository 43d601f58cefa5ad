/*
 * Holds the table that gives each setting its kind of value, and looks names up in it.
 * FindSettingKey wants the whole name, letter case aside, while NearestSettingKey measures an edit
 * distance to each key and offers the closest one within a limit. Both scan the same table from
 * the top, so its order settles ties between equally near keys.
 */
#include "project/setting_kinds.h"

#include <algorithm>
#include <string>
#include <vector>

#include "archive/ascii.h"
#include "project/setting_keys.h"

namespace quorvex {
namespace {

// A key added to setting_keys.h needs a row here as well, or FindSettingKey reports it as unknown.
// The array lives as long as the program, so the span from KnownSettingKeys stays valid.
constexpr SettingKey kKeys[] = {
    {kWebDir, SettingKind::kDirectory},
    {kStartPage, SettingKind::kPage},
    {kTitle, SettingKind::kText},
    {kWebExFile, SettingKind::kOutputPath},
    {kLastCompiled, SettingKind::kRecorded},
    {kLicencePath, SettingKind::kFile},
    {kInstallFile, SettingKind::kFlag},
    {kWebSeperateData, SettingKind::kFlag},
    {kOverwrite, SettingKind::kFlag},
    {kTimeOut, SettingKind::kFlag},
    {kDays, SettingKind::kDays},
    {kCustomAVI, SettingKind::kFlag},
    {kCustomIcon, SettingKind::kFlag},
    {kAllowFind, SettingKind::kFlag},
    {kAllowSearch, SettingKind::kFlag},
    {kAllowPrint, SettingKind::kFlag},
    {kAllowHome, SettingKind::kFlag},
    {kAllowMenu, SettingKind::kFlag},
    {kMaximize, SettingKind::kFlag},
    {kAllowMail, SettingKind::kFlag},
    {kAllowSource, SettingKind::kFlag},
    {kAllowFavorites, SettingKind::kFlag},
    {kProvideLinks, SettingKind::kFlag},
    {kExpiryContact, SettingKind::kText},
    {kEncryptWholeSite, SettingKind::kFlag},
    {kWebPassword, SettingKind::kPassword},
    {kSetupExe, SettingKind::kOutputPath},
    {kSetupSeperateData, SettingKind::kFlag},
    {kUserDetails, SettingKind::kFlag},
    {kShowLicence, SettingKind::kFlag},
    {kProgramDir, SettingKind::kText},
    {kEncryptInstall, SettingKind::kFlag},
    {kMailAddr, SettingKind::kText},
    {kInstPasswordStr, SettingKind::kPassword},
    {kDestDir, SettingKind::kDestination},
};

// The edit distance of `a` and `b`, letter case ignored: insertions,
// deletions, replacements and swaps of two neighbours each count one.
size_t EditDistance(std::string_view a, std::string_view b) {
  const std::string x = AsciiLowered(a);
  const std::string y = AsciiLowered(b);
  // d[i][j] is the distance between the first i letters of one name and the first j of the other.
  // Row and column zero stand for pure insertions and deletions.
  std::vector<std::vector<size_t>> d(x.size() + 1, std::vector<size_t>(y.size() + 1));
  for (size_t i = 0; i <= x.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= y.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= x.size(); ++i) {
    for (size_t j = 1; j <= y.size(); ++j) {
      const size_t cost = x[i - 1] == y[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Undoes a swap in one step from the state before both letters: "Tilte" against "Title"
      // costs 1, where two replacements would cost 2.
      if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[x.size()][y.size()];
}

}  // namespace

std::span<const SettingKey> KnownSettingKeys() { return kKeys; }

std::optional<SettingKey> FindSettingKey(std::string_view name) {
  for (const SettingKey& key : kKeys) {
    if (AsciiEqualIgnoreCase(key.name, name)) return key;
  }
  return std::nullopt;
}

std::optional<std::string_view> NearestSettingKey(std::string_view name) {
  std::optional<std::string_view> nearest;
  // Has no meaning until `nearest` is set, which is why the test below checks `nearest` first.
  size_t best = 0;
  for (const SettingKey& key : kKeys) {
    const size_t distance = EditDistance(name, key.name);
    // "Dyas" against "Days" may differ by 4 / 3 = 1 and does, so it is accepted; "Dy" is 2 away
    // and is refused.
    const size_t allowed = std::max<size_t>(1, std::max(name.size(), key.name.size()) / 3);
    if (distance <= allowed && (!nearest || distance < best)) {
      nearest = key.name;
      best = distance;
    }
  }
  return nearest;
}

}  // namespace quorvex
