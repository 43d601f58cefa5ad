/*
 * Checks how project settings travel through two nested edit pages, and how single entries are
 * read, stored and displayed. BeginPreferences copies the project's lists into working copies, the
 * tests edit those, and CommitPreferences puts them back while DiscardPreferences drops them. The
 * password page sits inside that visit: BeginPasswordPage reads the working copies and
 * CommitPasswordPage writes to them, so its edits reach the project through a later
 * CommitPreferences. The last groups exercise PreferenceValues, NewProjectDefaults and
 * MaskedSettingLine without a model. Many checks compare whole stored lines, so entry order and
 * key spelling count as much as values.
 */
#include "project/project_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "project/masked_setting_line.h"
#include "project/preference_values.h"
#include "project/text_lines.h"
#include "tests/support/case_name.h"

namespace quorvex {
namespace {

using Lines = std::vector<std::string>;
using testing::CaseName;

// Goes through serialized text and SetText rather than setting values one by one, so a test can
// supply lines that are not name and value pairs, such as "free text", and keys in any letter
// case.
SettingsList Settings(const Lines& lines) {
  SettingsList settings;
  settings.SetText(SerializeLines(lines));
  return settings;
}

LineList List(const Lines& lines) {
  LineList list;
  for (const std::string& line : lines) list.Add(line);
  return list;
}

// Returns a copy of the raw lines, so a comparison covers order, key spelling and entries without
// an equals sign, which a lookup by name would hide.
Lines LinesOf(const SettingsList& settings) {
  return {settings.Lines().begin(), settings.Lines().end()};
}

// The braces select the iterator range constructor, giving one element per character and no
// terminator: "icon bytes" becomes 10 bytes.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The seventeen preference entries as a commit of `PreferenceValues{}` stores
// them, in their stored order.
const Lines kDefaultPreferenceLines = {
    "InstallFile=0",    "WebSeperateData=0", "Overwrite=0", "TimeOut=0",     "Days=30",
    "CustomAVI=0",      "CustomIcon=0",      "AllowFind=0", "AllowSearch=0", "AllowPrint=0",
    "AllowHome=0",      "AllowMenu=0",       "Maximize=0",  "AllowMail=0",   "AllowSource=0",
    "AllowFavorites=0", "ProvideLinks=0",
};

// The ten installer entries in the order they travel through SetupWork.
const Lines kInstallerLines = {
    "SetupExe=setup.exe",       "SetupSeperateData=1", "UserDetails=0",    "ShowLicence=1",
    "LicencePath=/work/deflic", "ProgramDir=Site",     "EncryptInstall=1", "MailAddr=a@b.example",
    "InstPasswordStr=s3cret",   "DestDir=Desktop",
};

// A project with something in every list and buffer.
ProjectModel OpenedProject() {
  // The preferences here hold no installer keys and only AllowFind out of the seventeen preference
  // entries, so a commit on this project adds lines to PrefsList. Tests that need installer
  // entries supply their own. ProjectModified keeps its initial value.
  ProjectModel model;
  model.ProjectFileName = "/home/u/site.qvx";
  // WebPassword is what BeginPasswordPage later picks up as SitePassword, so "pw" is the starting
  // site password in the tests that use this project.
  model.PrefsList = Settings({"WebDir=/site", "Title=Site", "AllowFind=1", "WebPassword=pw"});
  // This list and PagePasswords below have the same length, and tests that add or delete a page
  // make the same change to both.
  model.PagesForPasswords = List({"/site/a.html", "/site/b.html"});
  model.PagePasswords = List({"pa", "pb"});
  model.LinksList = List({"Home", "https://example.org"});
  model.IconData = Bytes("icon bytes");
  model.Fields = {"/site", "/site/index.html", "Site", "/out/site"};
  model.CompileDateLbl = "Unknown";
  model.PreviewFile = "/work/default.avi";
  return model;
}

// --- Create and Clear -----------------------------------------------------------

TEST(ProjectModelTest, StartsUntitledUnmodifiedAndEmpty) {
  const ProjectModel model;
  EXPECT_EQ(model.ProjectFileName, "Untitled");
  EXPECT_FALSE(model.ProjectModified);
  EXPECT_TRUE(model.PrefsList.Empty());
  EXPECT_TRUE(model.IconData.empty());
}

// Both begin calls run first so that the working copies and the password page lists hold data;
// without them the test could not tell whether Clear empties those.
TEST(ProjectModelTest, ClearEmptiesEveryListAndBufferAndKeepsTheRest) {
  ProjectModel model = OpenedProject();
  model.ProjectModified = true;
  model.BeginPreferences();
  model.BeginPasswordPage();

  // Starts from a fresh model and copies over just the members that have to survive. Any compared
  // member not copied here must be back at its initial value after Clear, so a new member that
  // Clear should keep needs a line in this block.
  ProjectModel expected;
  expected.ProjectFileName = model.ProjectFileName;
  expected.ProjectModified = true;
  expected.Fields = model.Fields;
  expected.CompileDateLbl = model.CompileDateLbl;
  expected.PreviewFile = model.PreviewFile;
  // SitePassword was filled by BeginPasswordPage and is a plain string, not one of the lists or
  // buffers, so it is expected to outlive Clear.
  expected.SitePassword = model.SitePassword;

  model.Clear();
  EXPECT_EQ(model, expected);
}

// --- Preferences pages -----------------------------------------------------------

TEST(BeginPreferencesTest, CopiesTheProjectIntoWorkingCopies) {
  ProjectModel model = OpenedProject();
  // Installer keys stored out of their travel order, between other entries.
  model.PrefsList =
      Settings({"DestDir=Desktop", "Title=Site", "InstPasswordStr=s3cret", "MailAddr=a@b.example",
                "EncryptInstall=1", "ProgramDir=Site", "LicencePath=/work/deflic", "free text",
                "ShowLicence=1", "UserDetails=0", "SetupSeperateData=1", "SetupExe=setup.exe"});
  // Snapshot taken before the visit starts, so the checks below can show both that the copies
  // match and that PrefsList itself was not altered by making them.
  const ProjectModel before = model;

  model.BeginPreferences();

  EXPECT_EQ(model.IconWork, before.IconData);
  EXPECT_EQ(model.LinksWork, before.LinksList);
  EXPECT_EQ(model.PrefsWork, before.PrefsList);
  EXPECT_EQ(model.PagePasswordsWork, before.PagePasswords);
  EXPECT_EQ(model.PagesForPasswordsWork, before.PagesForPasswords);
  // The stored keys are in reverse, yet SetupWork has its own fixed order. "Title=Site" and "free
  // text" do not travel, and the stored SetupSeperateData is held here as SetUpSeperateData, with
  // a capital U.
  EXPECT_EQ(LinesOf(model.SetupWork),
            (Lines{"SetupExe=setup.exe", "SetUpSeperateData=1", "UserDetails=0", "ShowLicence=1",
                   "LicencePath=/work/deflic", "ProgramDir=Site", "EncryptInstall=1",
                   "MailAddr=a@b.example", "InstPasswordStr=s3cret", "DestDir=Desktop"}));
  EXPECT_EQ(model.PrefsList, before.PrefsList);
  EXPECT_FALSE(model.ProjectModified);
}

TEST(BeginPreferencesTest, SetupWorkHoldsOnlyThePresentInstallerKeys) {
  ProjectModel model;
  model.PrefsList = Settings({"LicencePath=/work/defaultlic", "Title=t", "showlicence=1"});
  // Leftovers from an earlier visit: neither line may survive, which shows that BeginPreferences
  // rebuilds SetupWork instead of merging into it.
  model.SetupWork = Settings({"Stale=1", "SetupExe=old.exe"});

  model.BeginPreferences();

  // ShowLicence comes first because the fixed order puts it before LicencePath, although it was
  // stored last, and "showlicence" is found in any letter case and respelled.
  EXPECT_EQ(LinesOf(model.SetupWork), (Lines{"ShowLicence=1", "LicencePath=/work/defaultlic"}));
}

// The stored list has none of the preference keys, so FromSettings yields the defaults. The commit
// still writes them all after the existing entries, 2 + 17 = 19 lines, and sets ProjectModified
// even though the user changed nothing.
TEST(CommitPreferencesTest, UnchangedCommitMarksModifiedAndAppendsAllPreferenceKeys) {
  ProjectModel model;
  model.PrefsList = Settings({"WebDir=/site", "Title=Site"});

  model.BeginPreferences();
  model.CommitPreferences(PreferenceValues::FromSettings(model.PrefsList));

  EXPECT_TRUE(model.ProjectModified);
  Lines expected = {"WebDir=/site", "Title=Site"};
  expected.insert(expected.end(), kDefaultPreferenceLines.begin(), kDefaultPreferenceLines.end());
  EXPECT_EQ(LinesOf(model.PrefsList), expected);
}

TEST(CommitPreferencesTest, ControlsOverwriteTheirEntriesInPlace) {
  ProjectModel model;
  // Three of the seventeen keys are present, one in lower case. They keep their positions and the
  // other 14 are appended in stored order, so with Title the result has 4 + 14 = 18 lines.
  // "days=5" turns into "Days=12" at the same index.
  model.PrefsList = Settings({"days=5", "AllowFind=0", "Title=t", "TimeOut=1"});
  // TimeOut is left at its default of false here, so the stored "TimeOut=1" has to become
  // "TimeOut=0": the controls win over the stored value even where they were not touched.
  PreferenceValues controls;
  controls.Days = 12;
  controls.AllowFind = true;

  model.BeginPreferences();
  model.CommitPreferences(controls);

  EXPECT_EQ(LinesOf(model.PrefsList),
            (Lines{"Days=12", "AllowFind=1", "Title=t", "TimeOut=0", "InstallFile=0",
                   "WebSeperateData=0", "Overwrite=0", "CustomAVI=0", "CustomIcon=0",
                   "AllowSearch=0", "AllowPrint=0", "AllowHome=0", "AllowMenu=0", "Maximize=0",
                   "AllowMail=0", "AllowSource=0", "AllowFavorites=0", "ProvideLinks=0"}));
}

TEST(CommitPreferencesTest, PutsWorkingCopiesBackAndEmptiesTheScratchOnes) {
  ProjectModel model = OpenedProject();
  model.BeginPreferences();
  model.IconWork = Bytes("new icon");
  model.LinksWork = List({"Mail", "mailto:a@b.example"});
  model.PagesForPasswordsWork = List({"/site/c.html"});
  model.PagePasswordsWork = List({"pc"});
  // A key that is neither a preference nor an installer entry, which shows that the commit carries
  // the whole of PrefsWork over and not just the keys it knows.
  model.PrefsWork.SetValue("Extra", "x");

  model.CommitPreferences(PreferenceValues{});

  EXPECT_EQ(model.IconData, Bytes("new icon"));
  EXPECT_EQ(model.LinksList, List({"Mail", "mailto:a@b.example"}));
  EXPECT_EQ(model.PagesForPasswords, List({"/site/c.html"}));
  EXPECT_EQ(model.PagePasswords, List({"pc"}));
  EXPECT_EQ(model.PrefsList.Value("Extra"), "x");
  // The scratch copies are empty after a commit, so the next visit has to begin with
  // BeginPreferences to fill them again.
  EXPECT_TRUE(model.IconWork.empty());
  EXPECT_TRUE(model.PrefsWork.Empty());
  EXPECT_TRUE(model.SetupWork.Empty());
  // The line-list copies keep their last contents until the next begin.
  EXPECT_EQ(model.LinksWork, model.LinksList);
  EXPECT_EQ(model.PagesForPasswordsWork, model.PagesForPasswords);
}

// How a stored file may spell SetupSeperateData; every spelling is the one key.
struct SpellingCase {
  const char* name;
  const char* spelling;
};

class InstallerKeysSurviveTest : public ::testing::TestWithParam<SpellingCase> {};

// Runs a whole visit without edits over 2 + 10 + 17 + 1 = 30 lines. With all preference keys
// already stored, nothing has to be appended, so any moved, lost or rewritten line shows up in the
// comparison.
TEST_P(InstallerKeysSurviveTest, VisitLeavesInstallerEntriesUnchanged) {
  Lines stored = {"Title=Site", "free text"};
  stored.insert(stored.end(), kInstallerLines.begin(), kInstallerLines.end());
  stored.insert(stored.end(), kDefaultPreferenceLines.begin(), kDefaultPreferenceLines.end());
  stored.push_back("LastCompiled=2024-01-02 03:04");
  // Copied before the spelling is swapped, so the expected list keeps SetupSeperateData whatever
  // the case puts into the stored one.
  Lines expected = stored;
  // Index 3 is the SetupSeperateData line: two lines come first, then SetupExe at index 2. The
  // value stays 1, as in kInstallerLines, so a change to either list's order has to be followed
  // here.
  stored[3] = std::string(GetParam().spelling) + "=1";

  ProjectModel model;
  model.PrefsList = Settings(stored);
  model.BeginPreferences();
  model.CommitPreferences(PreferenceValues::FromSettings(model.PrefsList));

  // The entry keeps its place and value and is written in the program's spelling.
  EXPECT_EQ(LinesOf(model.PrefsList), expected);
}

const SpellingCase kSpellingCases[] = {
    {"AsWritten", "SetupSeperateData"},
    {"AsHeldInSetupWork", "SetUpSeperateData"},
    {"Lowercase", "setupseperatedata"},
};

INSTANTIATE_TEST_SUITE_P(Spellings, InstallerKeysSurviveTest, ::testing::ValuesIn(kSpellingCases),
                         CaseName());

// One installer key as PrefsWork and SetupWork name it.
struct InstallerKeyCase {
  // Nine of the ten keys have the same name in both lists; SetupSeperateData is the exception,
  // which is why two name fields are needed.
  const char* name;
  const char* prefs_name;
  const char* setup_work_name;
};

// Each test starts in the middle of a visit, with all ten installer entries already in SetupWork,
// so the body has only to edit and commit.
class InstallerKeyTest : public ::testing::TestWithParam<InstallerKeyCase> {
 protected:
  void SetUp() override {
    model_.PrefsList = Settings(kInstallerLines);
    model_.BeginPreferences();
  }

  ProjectModel model_;
};

TEST_P(InstallerKeyTest, KeyMissingFromSetupWorkIsRemoved) {
  // Setting an empty value takes the entry out of SetupWork. The commit treats SetupWork as the
  // authority on installer keys, so one absent there must be deleted from PrefsList and not fall
  // back to its old value.
  model_.SetupWork.SetValue(GetParam().setup_work_name, "");
  model_.CommitPreferences(PreferenceValues{});

  EXPECT_EQ(model_.PrefsList.IndexOfName(GetParam().prefs_name), -1);
  // Nine installer entries remain and the commit appends the seventeen preference entries, 26 in
  // all. The total also catches a second entry left behind under another spelling.
  EXPECT_EQ(model_.PrefsList.Count(), 9 + 17);
}

// For SetupSeperateData the edit is made under one spelling and read back under the other, so this
// also covers the translation between the two names on commit.
TEST_P(InstallerKeyTest, EditInSetupWorkReachesPrefsList) {
  model_.SetupWork.SetValue(GetParam().setup_work_name, "edited");
  model_.CommitPreferences(PreferenceValues{});

  EXPECT_EQ(model_.PrefsList.Value(GetParam().prefs_name), "edited");
}

// One row for each line of kInstallerLines. Adding an installer key means extending both tables
// and the 9 in KeyMissingFromSetupWorkIsRemoved.
const InstallerKeyCase kInstallerKeyCases[] = {
    {"SetupExe", "SetupExe", "SetupExe"},
    {"SetupSeperateData", "SetupSeperateData", "SetUpSeperateData"},
    {"UserDetails", "UserDetails", "UserDetails"},
    {"ShowLicence", "ShowLicence", "ShowLicence"},
    {"LicencePath", "LicencePath", "LicencePath"},
    {"ProgramDir", "ProgramDir", "ProgramDir"},
    {"EncryptInstall", "EncryptInstall", "EncryptInstall"},
    {"MailAddr", "MailAddr", "MailAddr"},
    {"InstPasswordStr", "InstPasswordStr", "InstPasswordStr"},
    {"DestDir", "DestDir", "DestDir"},
};

INSTANTIATE_TEST_SUITE_P(Keys, InstallerKeyTest, ::testing::ValuesIn(kInstallerKeyCases),
                         CaseName());

struct ModifiedCase {
  const char* name;
  bool modified;
};

// Runs with the flag both off and on, because a discard that cleared it or set it would pass in
// one of the two states.
class DiscardPreferencesTest : public ::testing::TestWithParam<ModifiedCase> {};

TEST_P(DiscardPreferencesTest, CancelLeavesTheProjectAsItWas) {
  ProjectModel model = OpenedProject();
  model.ProjectModified = GetParam().modified;
  const ProjectModel before = model;

  model.BeginPreferences();
  model.IconWork = Bytes("other icon");
  model.LinksWork.Add("extra link");
  model.PrefsWork.SetValue("Title", "changed");
  // The opened project has no SetupExe entry, so this adds a key that must not turn up in
  // PrefsList after the discard.
  model.SetupWork.SetValue("SetupExe", "changed.exe");
  model.BeginPasswordPage();
  model.PasswordPageItems.Add("/site/c.html");
  model.PasswordPageList.Add("pc");
  // Accepting the inner page while the outer one is later cancelled: the new page and password
  // land in working copies, so DiscardPreferences still has to leave the project's own lists
  // alone.
  model.CommitPasswordPage(true);
  model.DiscardPreferences();

  EXPECT_EQ(model.PrefsList, before.PrefsList);
  EXPECT_EQ(model.PagesForPasswords, before.PagesForPasswords);
  EXPECT_EQ(model.PagePasswords, before.PagePasswords);
  EXPECT_EQ(model.LinksList, before.LinksList);
  EXPECT_EQ(model.IconData, before.IconData);
  EXPECT_EQ(model.ProjectModified, GetParam().modified);
  EXPECT_TRUE(model.PrefsWork.Empty());
  EXPECT_TRUE(model.IconWork.empty());
}

const ModifiedCase kModifiedCases[] = {{"Unmodified", false}, {"Modified", true}};

INSTANTIATE_TEST_SUITE_P(States, DiscardPreferencesTest, ::testing::ValuesIn(kModifiedCases),
                         CaseName());

// --- Password page ----------------------------------------------------------------

TEST(PasswordPageTest, BeginCopiesTheWorkingLists) {
  ProjectModel model = OpenedProject();
  model.BeginPreferences();
  model.PagesForPasswordsWork.Add("/site/c.html");
  model.PagePasswordsWork.Add("pc");
  model.PrefsWork.SetValue("WebPassword", "edited");

  model.BeginPasswordPage();

  EXPECT_EQ(model.PasswordPageItems, List({"/site/a.html", "/site/b.html", "/site/c.html"}));
  EXPECT_EQ(model.PasswordPageList, List({"pa", "pb", "pc"}));
  EXPECT_EQ(model.SitePassword, "edited");
}

struct PasswordCommitCase {
  const char* name;
  const char* site_password;
  // Passed to CommitPasswordPage as an argument, unlike the site password, which is set on the
  // model.
  bool encrypt_whole_site;
  // The stored WebPassword and EncryptWholeSite lines, in that order.
  Lines stored;
};

class PasswordPageCommitTest : public ::testing::TestWithParam<PasswordCommitCase> {};

TEST_P(PasswordPageCommitTest, RoundTripReachesTheProjectThroughThePreferences) {
  ProjectModel model = OpenedProject();
  // Stored as on beforehand, so the cases that pass false prove that the commit rewrites the entry
  // to 0 and does not just leave a missing one out.
  model.PrefsList.SetValue("EncryptWholeSite", "1");
  const SettingsList prefs_before = model.PrefsList;
  model.BeginPreferences();
  model.BeginPasswordPage();
  // Deleting index 0 and appending one entry turns a, b into b, c. The same steps are applied to
  // both lists so that each page stays at the index of its password.
  model.PasswordPageItems.Delete(0);
  model.PasswordPageList.Delete(0);
  model.PasswordPageItems.Add("/site/c.html");
  model.PasswordPageList.Add("pc");
  model.SitePassword = GetParam().site_password;

  model.CommitPasswordPage(GetParam().encrypt_whole_site);

  const LineList pages = List({"/site/b.html", "/site/c.html"});
  const LineList passwords = List({"pb", "pc"});
  EXPECT_EQ(model.PagesForPasswordsWork, pages);
  EXPECT_EQ(model.PagePasswordsWork, passwords);
  EXPECT_EQ(model.PrefsList, prefs_before);  // Untouched until the OK below.
  EXPECT_FALSE(model.ProjectModified);

  // The controls are read from PrefsList, which still has the old password data. That does no harm
  // because WebPassword and EncryptWholeSite are not among the seventeen preference entries, so
  // their new values come from PrefsWork.
  model.CommitPreferences(PreferenceValues::FromSettings(model.PrefsList));

  EXPECT_EQ(model.PagesForPasswords, pages);
  EXPECT_EQ(model.PagePasswords, passwords);
  // Collects just the two entries of interest in stored order. A removed key leaves no line at
  // all, so the empty password case ends with one line instead of two.
  Lines stored;
  for (const std::string& line : model.PrefsList.Lines())
    if (line.starts_with("WebPassword=") || line.starts_with("EncryptWholeSite=")) {
      stored.push_back(line);
    }
  EXPECT_EQ(stored, GetParam().stored);
}

const PasswordCommitCase kPasswordCommitCases[] = {
    {"NewPasswordEncrypted", "n3w", true, {"WebPassword=n3w", "EncryptWholeSite=1"}},
    {"NewPasswordNotEncrypted", "n3w", false, {"WebPassword=n3w", "EncryptWholeSite=0"}},
    {"EmptyPasswordRemovesIt", "", false, {"EncryptWholeSite=0"}},
};

INSTANTIATE_TEST_SUITE_P(Commits, PasswordPageCommitTest, ::testing::ValuesIn(kPasswordCommitCases),
                         CaseName());

// There is no cancel call for this page: cancelling means not calling CommitPasswordPage. The
// page's own lists and SitePassword may then hold anything, since the next BeginPasswordPage fills
// them from the working copies.
TEST(PasswordPageTest, CancelChangesNothing) {
  ProjectModel model = OpenedProject();
  model.BeginPreferences();
  // Taken after BeginPreferences, so the working copies compared below are filled ones and not
  // empty lists that would match trivially.
  const ProjectModel opened = model;

  model.BeginPasswordPage();
  model.PasswordPageItems.Clear();
  model.PasswordPageList.Clear();
  model.SitePassword.clear();

  EXPECT_EQ(model.PagesForPasswordsWork, opened.PagesForPasswordsWork);
  EXPECT_EQ(model.PagePasswordsWork, opened.PagePasswordsWork);
  EXPECT_EQ(model.PrefsWork, opened.PrefsWork);
}

// --- Preference values ------------------------------------------------------------

// One flag: its key and the member that holds it.
struct FlagCase {
  // Serves as the stored key as well, so it must match the spelling that StoreIn writes exactly.
  const char* name;
  bool PreferenceValues::*member;
};

class PreferenceFlagTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(PreferenceFlagTest, FlagTravelsUnderItsOwnKey) {
  PreferenceValues values;
  // Member access and the call bind tighter than the pointer-to-member operator, so this reads the
  // member pointer from the parameter first and then applies it to values.
  values.*GetParam().member = true;

  SettingsList stored;
  values.StoreIn(stored);
  for (const std::string& line : stored.Lines()) {
    // Including the equals sign makes the whole key match and not just a prefix. With AllowFind
    // set, "AllowFind=1" is the one line that may end in "=1"; "Days=30" does not disturb this.
    const bool own_line = line.starts_with(std::string(GetParam().name) + "=");
    EXPECT_EQ(line.ends_with("=1"), own_line) << line;
  }

  // The way back: from this single line, the chosen flag must read as on while the other flags
  // stay off and Days takes its default of 30.
  EXPECT_EQ(PreferenceValues::FromSettings(Settings({std::string(GetParam().name) + "=1"})),
            values);
}

// Sixteen rows for the seventeen entries, as Days is a number and has its own tests. A flag
// missing from this table is not checked for being stored under the wrong key.
const FlagCase kFlagCases[] = {
    {"InstallFile", &PreferenceValues::InstallFile},
    {"WebSeperateData", &PreferenceValues::WebSeperateData},
    {"Overwrite", &PreferenceValues::Overwrite},
    {"TimeOut", &PreferenceValues::TimeOut},
    {"CustomAVI", &PreferenceValues::CustomAVI},
    {"CustomIcon", &PreferenceValues::CustomIcon},
    {"AllowFind", &PreferenceValues::AllowFind},
    {"AllowSearch", &PreferenceValues::AllowSearch},
    {"AllowPrint", &PreferenceValues::AllowPrint},
    {"AllowHome", &PreferenceValues::AllowHome},
    {"AllowMenu", &PreferenceValues::AllowMenu},
    {"Maximize", &PreferenceValues::Maximize},
    {"AllowMail", &PreferenceValues::AllowMail},
    {"AllowSource", &PreferenceValues::AllowSource},
    {"AllowFavorites", &PreferenceValues::AllowFavorites},
    {"ProvideLinks", &PreferenceValues::ProvideLinks},
};

INSTANTIATE_TEST_SUITE_P(Flags, PreferenceFlagTest, ::testing::ValuesIn(kFlagCases), CaseName());

// The value is compared as text, not as a number: "01" and " 1" both read as off. The key matches
// in any letter case, and a missing entry or a line without an equals sign also reads as off.
TEST(PreferenceValuesTest, FlagIsOnOnlyForExactlyOne) {
  const struct {
    Lines stored;
    bool on;
  } cases[] = {
      {{"AllowFind=1"}, true},   {{"allowfind=1"}, true},     {{}, false},
      {{"AllowFind=0"}, false},  {{"AllowFind=true"}, false}, {{"AllowFind= 1"}, false},
      {{"AllowFind=01"}, false}, {{"AllowFind=11"}, false},   {{"AllowFind"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SerializeLines(c.stored));
    EXPECT_EQ(PreferenceValues::FromSettings(Settings(c.stored)).AllowFind, c.on);
  }
}

// The default of 30 applies when there is no value to read, either because the line is missing or
// because it has no equals sign. A stored 0 is a real value and is returned as 0.
TEST(PreferenceValuesTest, DaysReadsDecimalAndDefaultsToThirty) {
  const struct {
    Lines stored;
    int days;
  } cases[] = {
      {{}, 30}, {{"Days=7"}, 7}, {{"days=365"}, 365}, {{"Days=0"}, 0}, {{"Days"}, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SerializeLines(c.stored));
    EXPECT_EQ(PreferenceValues::FromSettings(Settings(c.stored)).Days, c.days);
  }
}

TEST(PreferenceValuesTest, DaysThatIsNoIntegerThrowsTheConversionError) {
  // Each value fails differently: no digits, trailing letters, a fraction, too large for a 32-bit
  // int, and hexadecimal notation. std::stoi would accept 12 from "12abc" and throw
  // std::out_of_range for the large one, so it cannot simply stand in for this conversion.
  for (const std::string value : {"abc", "12abc", "1.5", "99999999999", "0x10"}) {
    SCOPED_TRACE(value);
    try {
      PreferenceValues::FromSettings(Settings({"Days=" + value}));
      // Reached only when nothing was thrown. An exception of another type passes the handler
      // below and gtest reports that as a failure too.
      ADD_FAILURE() << "std::invalid_argument expected";
    } catch (const std::invalid_argument& error) {
      // The message must quote the stored text unchanged.
      EXPECT_EQ(std::string(error.what()), "'" + value + "' is not a valid integer value");
    }
  }
}

TEST(PreferenceValuesTest, StoreInWritesAllSeventeenInOrder) {
  PreferenceValues values;
  values.Days = 45;
  values.Overwrite = true;
  values.ProvideLinks = true;
  SettingsList settings;

  values.StoreIn(settings);

  // The indices below follow the stored order, where Overwrite is 2, Days is 4 and ProvideLinks is
  // 16. Reordering kDefaultPreferenceLines means changing them too.
  Lines expected = kDefaultPreferenceLines;
  expected[2] = "Overwrite=1";
  expected[4] = "Days=45";
  expected[16] = "ProvideLinks=1";
  EXPECT_EQ(LinesOf(settings), expected);
  // Reading the stored lines back must give equal values, so neither direction loses a member that
  // the comparison covers.
  EXPECT_EQ(PreferenceValues::FromSettings(settings), values);
}

// Only flags that start as on are written. Days and the remaining flags get no line, and
// FromSettings would read them as 30 and off.
TEST(NewProjectDefaultsTest, SetsNineFlagsInOrder) {
  SettingsList settings;
  NewProjectDefaults(settings);
  EXPECT_EQ(LinesOf(settings),
            (Lines{"AllowFind=1", "AllowSearch=1", "AllowPrint=1", "AllowHome=1", "AllowMenu=1",
                   "Maximize=1", "AllowMail=1", "AllowSource=1", "AllowFavorites=1"}));
}

// --- Masked lines --------------------------------------------------------------------

struct MaskCase {
  const char* name;
  const char* line;
  const char* shown;
};

class MaskedSettingLineTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskedSettingLineTest, HidesOnlyPasswordValues) {
  EXPECT_EQ(MaskedSettingLine(GetParam().line), GetParam().shown);
}

// The name ends at the first equals sign, so "a=b" is hidden as a whole, and the mask is three
// stars whatever the length of the value. The name must match in full but in any letter case, and
// it is shown as written. Lines without an equals sign come back unchanged.
const MaskCase kMaskCases[] = {
    {"WebPassword", "WebPassword=x", "WebPassword=***"},
    {"WebPasswordAnyCase", "webpassword=x", "webpassword=***"},
    {"InstPasswordStr", "InstPasswordStr=y", "InstPasswordStr=***"},
    {"InstPasswordStrAnyCase", "INSTPASSWORDSTR=y", "INSTPASSWORDSTR=***"},
    {"ValueHoldingEquals", "WebPassword=a=b", "WebPassword=***"},
    {"PasswordAsValue", "Title=WebPassword", "Title=WebPassword"},
    {"LongerName", "WebPasswords=x", "WebPasswords=x"},
    {"NoEquals", "WebPassword", "WebPassword"},
    {"Empty", "", ""},
};

// Lines is here just the prefix that gtest puts in front of the suite name, unrelated to the type
// alias.
INSTANTIATE_TEST_SUITE_P(Lines, MaskedSettingLineTest, ::testing::ValuesIn(kMaskCases), CaseName());

}  // namespace
}  // namespace quorvex
