// The table of the project's keys, and the nearest key to a slip of the
// keyboard.
#include "project/setting_kinds.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "project/setting_keys.h"

namespace quorvex {
namespace {

// The installer's keys come from their own table, so a key added there is checked at once. The
// other keys are listed by hand, and a new one has to be added to this list to be covered.
TEST(SettingKindsTest, EveryKeyThatTheProgramWritesHasAKind) {
  for (const InstallerKey& key : kInstallerKeys) {
    EXPECT_TRUE(FindSettingKey(key.prefs_name)) << key.prefs_name;
  }
  for (const std::string_view key :
       {kWebDir,         kStartPage,       kTitle,         kWebExFile,        kLastCompiled,
        kInstallFile,    kWebSeperateData, kOverwrite,     kTimeOut,          kDays,
        kCustomAVI,      kCustomIcon,      kAllowFind,     kAllowSearch,      kAllowPrint,
        kAllowHome,      kAllowMenu,       kMaximize,      kAllowMail,        kAllowSource,
        kAllowFavorites, kProvideLinks,    kExpiryContact, kEncryptWholeSite, kWebPassword}) {
    EXPECT_TRUE(FindSettingKey(key)) << key;
  }
  // Names are found in any case, and the entry found carries the program's own spelling, which is
  // what gets compared here.
  EXPECT_EQ(FindSettingKey("setupseperatedata")->name, kSetupSeperateData);
  EXPECT_EQ(FindSettingKey("DAYS")->kind, SettingKind::kDays);
  EXPECT_EQ(FindSettingKey("ExpiryContact")->kind, SettingKind::kText);
  EXPECT_EQ(FindSettingKey("destdir")->kind, SettingKind::kDestination);
  // Apart from case the match is exact. Forgiving a slip is left to NearestSettingKey, tested
  // below with this same name.
  EXPECT_FALSE(FindSettingKey("AllowPrnt"));
  EXPECT_FALSE(FindSettingKey(""));
}

TEST(SettingKindsTest, NearestKeyForgivesOneSlipPerThreeLetters) {
  struct Case {
    std::string name;
    std::optional<std::string_view> nearest;
  };
  // By the rule in the test's name, the five letters of "Titel" earn one slip, so swapped
  // neighbours have to count as one slip and not as two wrong letters. "X" is too short to earn
  // any.
  const Case cases[] = {
      {"AllowPrnt", "AllowPrint"},                 // a letter left out
      {"allowprnit", "AllowPrint"},                // two neighbours swapped, any case
      {"Dayz", "Days"},                            // a letter wrong
      {"TimeOuts", "TimeOut"},                     // a letter too many
      {"ExpiryContakt", "ExpiryContact"},          //
      {"SetupSeparateData", "SetupSeperateData"},  // the program's own spelling
      {"Titel", "Title"},
      {"Colour", std::nullopt},
      {"X", std::nullopt},
      {"AllowEverything", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestSettingKey(c.name), c.nearest) << c.name;
  }
}

}  // namespace
}  // namespace quorvex
