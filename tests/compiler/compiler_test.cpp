// The compile pipeline: what the output holds, where it goes, what is asked,
// and what is recorded afterwards.
#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "archive/stored_name.h"
#include "compiler/compile_report.h"
#include "platform/file_system.h"
#include "platform/memory_stream.h"
#include "project/setting_keys.h"
#include "tests/compiler/compile_fixture.h"

namespace quorvex {
namespace {

using testing::CompileTest;
using testing::OutputEntry;

// The lines of a settings list or line list text.
std::vector<std::string> Lines(const std::string& text) {
  // Splitting is left to LineList, so the tests keep no line-end rule of their own.
  LineList lines;
  lines.SetText(text);
  return {lines.begin(), lines.end()};
}

// WebPrefs lines without the ID, which is new at every compile.
std::vector<std::string> WebPrefsWithoutId(const std::optional<std::string>& text) {
  // The checks here are EXPECT and not ASSERT because ASSERT cannot be used in a function that
  // returns a value. An absent entry therefore goes on as an empty text and gives an empty list.
  EXPECT_TRUE(text.has_value());
  std::vector<std::string> lines = Lines(text.value_or(""));
  EXPECT_FALSE(lines.empty());
  if (!lines.empty()) {
    EXPECT_TRUE(lines.front().starts_with("ID=")) << lines.front();
    // Only the first line goes, so an ID written anywhere else stays in the list and makes the
    // caller's comparison fail.
    lines.erase(lines.begin());
  }
  return lines;
}

// Walks through one plain compile from end to end: the summary, the bytes in front of the archive,
// the entries and their order, the contents, the clean-up and the steps shown.
TEST_F(CompileTest, OutputIsTheStubFollowedBySettingsAnimationPagesAndTheTree) {
  model_.PrefsList.SetValue(kAllowPrint, "0");
  // The time-out setting has no line of its own in WebPrefs; the expected list below shows it only
  // through Days=12.
  model_.PrefsList.SetValue(kTimeOut, "1");
  model_.PrefsList.SetValue(kDays, "12");
  const std::optional<CompileSummary> summary = compiler_.CompileBtnClick();
  ASSERT_TRUE(summary.has_value());
  const std::string output = Path("out/site");
  EXPECT_EQ(summary->output_path, output);
  // Three entries the compile makes itself (WebPrefs, def.avi, Pages) and the four files that
  // SetUp puts into the site.
  EXPECT_EQ(summary->entries, 7);
  // The size is that of the whole program, stub included, and not of the archive alone.
  EXPECT_EQ(summary->bytes, StatPath(output)->size);

  const std::vector<uint8_t> stub = testing::ReadFileBytes("/bin/true");
  const std::vector<uint8_t> bytes = testing::ReadFileBytes(output);
  // Has to stop the test, since std::equal below reads stub.size() bytes from the output and would
  // run past the end of a shorter one.
  ASSERT_GT(bytes.size(), stub.size());
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), bytes.begin())) << "the stub comes unchanged";
  // 0100 is the owner's execute bit. Without it the output could not be started as a program.
  EXPECT_NE(StatPath(output)->mode & 0100, 0u) << "the output may be executed";

  const std::vector<std::string> names = EntryNames(output);
  // Guards the iterators names.begin() + 3 below, which would be invalid on a shorter list.
  ASSERT_EQ(names.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
            (std::vector<std::string>{"WebPrefs", "def.avi", "Pages"}));
  // The site's files are compared as a set because the order in which a directory is listed is not
  // fixed; only the first three entries have set places.
  EXPECT_EQ(
      std::set<std::string>(names.begin() + 3, names.end()),
      (std::set<std::string>{"index.htm", "members.htm", "img\\logo.svg", "img\\prices.htm"}));
  for (const OutputEntry& entry : Entries(output)) EXPECT_FALSE(entry.encrypted) << entry.name;

  EXPECT_EQ(WebPrefsWithoutId(Extract(output, "WebPrefs")),
            (std::vector<std::string>{"Title=Test Site", "StartPage=index.htm", "AllowFind=1",
                                      "AllowSearch=1", "AllowPrint=0", "AllowHome=1", "AllowMenu=1",
                                      "Maximize=1", "AllowMail=1", "AllowSource=1",
                                      "AllowFavorites=1", "Days=12"}));
  EXPECT_EQ(Extract(output, "def.avi"), "RIFF default animation");
  // An empty text and not nullopt: the entry is written even when no page is protected.
  EXPECT_EQ(Extract(output, "Pages"), "");
  EXPECT_EQ(Extract(output, "img\\prices.htm"), ReadText(Path("site/img/prices.htm")));
  EXPECT_EQ(LeftInWorkDir(), std::vector<std::string>{}) << "the working files are gone";
  EXPECT_EQ(port_.compile_ended, 1);
  EXPECT_EQ(port_.actions, (std::vector<std::string>{
                               "Preparing For Compilation", "Creating Web Preferences",
                               "Adding The AVI File", "Parsing And Adding Components Of WebSite",
                               "Writing The Program", "Compilation Completed Successfully"}))
      << "the page keeps telling that the compile completed";
}

// Compiles the same project three times and gathers the IDs in a set, where equal ones fall
// together.
TEST_F(CompileTest, EachCompileDrawsANewSiteId) {
  std::set<std::string> ids;
  for (int i = 0; i < 3; ++i) {
    // From the second round on the output exists already. With "1" it is replaced without a
    // question, for which no answer is scripted here.
    model_.PrefsList.SetValue(kOverwrite, "1");
    ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
    const std::vector<std::string> lines = Lines(*Extract(Path("out/site"), "WebPrefs"));
    ASSERT_FALSE(lines.empty());
    // Drops the three characters of "ID=", so "ID=123" leaves "123".
    const std::string id = lines.front().substr(3);
    ASSERT_FALSE(id.empty());
    EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }));
    // The text is read as a long long, so an ID just beyond the bound fails this comparison
    // instead of overflowing a 32-bit conversion.
    EXPECT_LE(std::stoll(id), 2147483646);
    ids.insert(id);
  }
  // Two draws may happen to be equal, so the test asks for more than one distinct value and not
  // for three.
  EXPECT_GT(ids.size(), 1u);
}

TEST_F(CompileTest, ProjectAnimationReplacesTheDefaultOne) {
  // Both animations are in the working folder now. The one named def.avi wins, and the entry has
  // that same name in either case.
  WriteText("work/def.avi", "RIFF the project's own");
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  EXPECT_EQ(Extract(Path("out/site"), "def.avi"), "RIFF the project's own");
}

TEST_F(CompileTest, TrailingSeparatorOnTheWebDirectoryChangesNothing) {
  // A protected page is included because its full path has to be turned into a name within the
  // site, and that is where a doubled or missing separator would show.
  Protect(Path("site/img/prices.htm"), "pw-1");
  model_.Fields.output_file = Path("out/plain");
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  // From here the web directory ends in "/", while the start page and the protected page keep
  // their paths, so the part to cut off no longer has the same length as before.
  model_.Fields.web_dir += "/";
  model_.Fields.output_file = Path("out/slash");
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());

  // The order may be compared too, since both compiles walk the same unchanged directory.
  EXPECT_EQ(EntryNames(Path("out/plain")), EntryNames(Path("out/slash")));
  EXPECT_EQ(Extract(Path("out/slash"), "Pages"), "img\\prices.htm\r\n");
  EXPECT_EQ(Extract(Path("out/plain"), "Pages"), Extract(Path("out/slash"), "Pages"));
  EXPECT_EQ(WebPrefsWithoutId(Extract(Path("out/plain"), "WebPrefs")),
            WebPrefsWithoutId(Extract(Path("out/slash"), "WebPrefs")));
}

TEST_F(CompileTest, StartPageIsMadeRelativeOnlyWhenItLiesInTheWebDirectory) {
  // The folder name begins with "site", so a bare prefix test on the path would take its pages for
  // pages of the web directory.
  std::filesystem::create_directories(Path("site2"));
  struct Case {
    std::string start_page;
    std::string expected;
  };
  const Case cases[] = {
      {Path("site/index.htm"), "index.htm"},
      {Path("site/img/prices.htm"), "img\\prices.htm"},
      {"index.htm", "index.htm"},  // typed relative: unchanged
      {"img/prices.htm", "img\\prices.htm"},
      // A directory whose name only begins like the web directory's.
      {Path("site2/index.htm"), StoredFormOfPath(Path("site2/index.htm"))},
  };
  model_.PrefsList.SetValue(kOverwrite, "1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start_page);
    model_.Fields.start_page = c.start_page;
    ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
    const std::vector<std::string> lines = WebPrefsWithoutId(Extract(Path("out/site"), "WebPrefs"));
    // With the ID line removed, index 0 is the title and index 1 the start page.
    EXPECT_EQ(lines.at(1), "StartPage=" + c.expected);
  }
}

// Each case starts from an older file in the output's place and checks three things together:
// whether it was replaced, whether a question came, and that the working folder is clean either
// way.
TEST_F(CompileTest, AnExistingOutputIsReplacedOnlyWhenAllowed) {
  struct Case {
    const char* name;
    const char* overwrite;
    std::deque<bool> answers;
    bool replaced;
    bool asked;
  };
  // The last case sets an empty value, which must act like "0" and ask; only "1" replaces without
  // a question.
  const Case cases[] = {
      {"Overwrite1ReplacesWithoutAsking", "1", {}, true, false},
      {"Overwrite0AndYesReplaces", "0", {true}, true, true},
      {"Overwrite0AndCancelKeeps", "0", {false}, false, true},
      {"NoKeyAndCancelKeeps", "", {false}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(Path("out"));
    // Written anew for each case, because a case before it may have replaced the file with a
    // compiled program.
    WriteText("out/site", "the old program");
    model_.PrefsList.SetValue(kOverwrite, c.overwrite);
    port_.asked.clear();
    // Where the list is empty, a question that comes all the same fails the test inside the port.
    port_.overwrite_answers = c.answers;
    const std::optional<CompileSummary> summary = compiler_.CompileBtnClick();
    // A refused overwrite is no error: the compile returns nullopt and does not throw.
    EXPECT_EQ(summary.has_value(), c.replaced);
    if (c.replaced) {
      // Reading WebPrefs as the first entry proves that an archive now stands where the plain text
      // was.
      EXPECT_EQ(EntryNames(Path("out/site")).front(), "WebPrefs");
    } else {
      EXPECT_EQ(ReadText(Path("out/site")), "the old program");
    }
    if (c.asked) {
      ASSERT_EQ(port_.asked.size(), 1u);
      EXPECT_EQ(port_.asked[0].text, Path("out/site") + "\r\nalready exists, Overwrite ?");
    } else {
      EXPECT_TRUE(port_.asked.empty());
    }
    EXPECT_EQ(LeftInWorkDir(), std::vector<std::string>{});
  }
}

TEST_F(CompileTest, MissingOutputDirectoriesAreCreated) {
  // Not even "out" exists at this point, so three levels have to be made.
  model_.Fields.output_file = Path("out/new/deeper/site.bin");
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  EXPECT_EQ(EntryNames(Path("out/new/deeper/site.bin")).front(), "WebPrefs");
}

TEST_F(CompileTest, EmptyWebDirectoryGivesTheThreeEntriesBuiltInMemory) {
  std::filesystem::create_directories(Path("empty"));
  model_.Fields.web_dir = Path("empty");
  // This path names no file. The compile goes through nevertheless, so it does not demand that the
  // start page exists.
  model_.Fields.start_page = Path("empty/index.htm");
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  EXPECT_EQ(EntryNames(Path("out/site")),
            (std::vector<std::string>{"WebPrefs", "def.avi", "Pages"}));
}

TEST_F(CompileTest, ProtectedPagesAreEncryptedWithTheirOwnPasswordsInTheirPlaces) {
  model_.Fields.output_file = Path("out/plain");
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  // The order of the site's files depends on the directory listing, so a compile without passwords
  // supplies the expected order for the one with them.
  const std::vector<std::string> plain_order = EntryNames(Path("out/plain"));

  Protect(Path("site/members.htm"), "first-password");
  Protect(Path("site/img/prices.htm"), "second-password");
  model_.Fields.output_file = Path("out/site");
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  const std::string output = Path("out/site");

  EXPECT_EQ(EntryNames(output), plain_order) << "each protected page keeps its place";
  for (const OutputEntry& entry : Entries(output)) {
    // Encrypted and AES-256 must go together: an entry encrypted in another form would fail here,
    // and so would the AES mark on a plain one.
    EXPECT_EQ(entry.aes256, entry.encrypted) << entry.name;
    EXPECT_EQ(entry.encrypted, entry.name == "members.htm" || entry.name == "img\\prices.htm")
        << entry.name;
  }
  // The lines follow the order of the Protect calls, and each ends in a carriage return and line
  // feed, the last one too.
  EXPECT_EQ(Extract(output, "Pages"), "members.htm\r\nimg\\prices.htm\r\n");
  EXPECT_EQ(Extract(output, "members.htm", "first-password"), ReadText(Path("site/members.htm")));
  EXPECT_EQ(Extract(output, "img\\prices.htm", "second-password"),
            ReadText(Path("site/img/prices.htm")));
  // The passwords are swapped on purpose: each is valid for one page but must not open the other.
  EXPECT_EQ(Extract(output, "members.htm", "second-password"), std::nullopt);
  EXPECT_EQ(Extract(output, "img\\prices.htm", "first-password"), std::nullopt);
  // The writer belongs to the fixture and outlives the compile, so a password left on it could be
  // applied to entries written later.
  EXPECT_EQ(zip_.Password, "") << "no password stays behind on the writer";
}

// A change that makes the site expire after `days`, and the compile's refusal
// of such a value.
std::function<void(ProjectModel&)> ExpiringAfter(const std::string& days) {
  // days is captured by value because the returned function is called after the argument has gone.
  return [days](ProjectModel& m) {
    m.PrefsList.SetValue(kTimeOut, "1");
    m.PrefsList.SetValue(kDays, days);
  };
}
std::string DaysMessage(const std::string& days) {
  // The value is quoted as it was entered. The same text answers a value that is no number, one
  // below 1 and one above 36500.
  return "The site is to expire after \"" + days +
         "\" days, but that must be a whole number from 1 to 36500.";
}

// Each case breaks one rule and expects a single error box, the old output untouched, no compile
// page and no date recorded.
TEST_F(CompileTest, ChecksEndTheCompileBeforeAnythingChanges) {
  std::filesystem::create_directories(Path("out"));
  WriteText("out/site", "the old program");
  struct Case {
    const char* name;
    std::function<void(ProjectModel&)> change;
    std::string message;
  };
  // The first case leaves both required fields empty and expects one message for the two, not the
  // messages of the next two cases in turn.
  const Case cases[] = {
      {"NoFields", [](ProjectModel& m) { m.Fields.web_dir = m.Fields.start_page = ""; },
       "You need to supply at least the directory which holds\n\rthe local website, and the "
       "initial startup page."},
      {"NoWebDir", [](ProjectModel& m) { m.Fields.web_dir = ""; },
       "You need to supply the directory which holds the local website."},
      {"NoStartPage", [](ProjectModel& m) { m.Fields.start_page = ""; },
       "You need to supply the initial startup page."},
      {"MissingWebDir", [&](ProjectModel& m) { m.Fields.web_dir = Path("gone"); },
       "The directory which holds the local website does not exist: " + Path("gone")},
      {"WholeSiteWithoutPassword",
       [](ProjectModel& m) { m.PrefsList.SetValue(kEncryptWholeSite, "1"); },
       "The whole site is to be protected by a password, but it has none."},
      {"PageWithoutPassword",
       [&](ProjectModel& m) {
         // The lists have equal length here, so they do pair up and the empty password itself is
         // what is refused. Adding the page alone gives the pairing message of the next case.
         m.PagesForPasswords.Add(Path("site/members.htm"));
         m.PagePasswords.Add("");
       },
       "The protected page " + Path("site/members.htm") + " has no password."},
      {"UnpairedPages", [&](ProjectModel& m) { m.PagesForPasswords.Add(Path("site/members.htm")); },
       "The protected pages do not pair up with their passwords."},
      {"BlankPagePassword",
       [&](ProjectModel& m) {
         // Three blanks are not an empty password, so this gets past the check for a missing one
         // and is refused with a reason of its own.
         m.PagesForPasswords.Add(Path("site/members.htm"));
         m.PagePasswords.Add("   ");
       },
       "The password of the protected page " + Path("site/members.htm") +
           " cannot be used. A password cannot be made only of blanks."},
      {"OverlongSitePassword",
       [](ProjectModel& m) {
         // 1025 characters are one more than the 1024 bytes allowed. The whole-site setting is on,
         // so the site's password is in use.
         m.PrefsList.SetValue(kEncryptWholeSite, "1");
         m.PrefsList.SetValue(kWebPassword, std::string(1025, 'p'));
       },
       "The site's password cannot be used. A password can be at most 1024 bytes long."},
      {"DaysNotANumber", ExpiringAfter("thirty"), DaysMessage("thirty")},
      {"DaysZero", ExpiringAfter("0"), DaysMessage("0")},
      {"DaysTooMany", ExpiringAfter("36501"), DaysMessage("36501")},
  };
  // Each case starts again from this copy, so what one case broke cannot set off the message
  // expected in the next.
  const ProjectModel original = model_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model_ = original;
    c.change(model_);
    // Assigning in place clears the records and scripts while the compiler goes on using the same
    // port object.
    port_ = {};
    // One answer for one box: a second question would find the script empty and fail the test.
    port_.answers = {MessageAnswer::kOk};
    EXPECT_EQ(compiler_.CompileBtnClick(), std::nullopt);
    ASSERT_EQ(port_.asked.size(), 1u);
    EXPECT_EQ(port_.asked[0].kind, MessageKind::kError);
    EXPECT_EQ(port_.asked[0].text, c.message);
    EXPECT_EQ(port_.asked[0].buttons, MessageButtons::kOk);
    EXPECT_EQ(port_.compile_page_shown, 0);
    // Read back for every case, since a refused compile must not touch an output that is already
    // there.
    EXPECT_EQ(ReadText(Path("out/site")), "the old program");
    EXPECT_EQ(model_.PrefsList.Value(kLastCompiled), "");
  }
}

TEST_F(CompileTest, EmptyOutputFieldAsksForAPathForThisCompileOnly) {
  // With no output path in the project, the compile has to get one from the save dialog, which the
  // port answers from save_file.
  model_.Fields.output_file = "";
  port_.save_file = Path("chosen/program");
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  ASSERT_EQ(port_.dialogs.size(), 1u);
  EXPECT_EQ(port_.dialogs[0].title, "Select Your Compiled Web Executable");
  EXPECT_EQ(port_.dialogs[0].filter,
            "Executable Web|*");
  EXPECT_EQ(port_.dialogs[0].default_extension, "");  // a Linux program has no extension
  EXPECT_EQ(EntryNames(Path("chosen/program")).front(), "WebPrefs");
  // The chosen path must not find its way into the project, neither into the field nor into the
  // stored setting, or the next compile would not ask.
  EXPECT_EQ(model_.Fields.output_file, "");
  EXPECT_EQ(model_.PrefsList.Value(kWebExFile), "");

  // An empty optional is what the port gives for a cancelled dialog.
  port_.save_file.reset();
  // The first compile recorded its date. Clearing it makes the check below show that the cancelled
  // one records none.
  model_.PrefsList.SetValue(kLastCompiled, "");
  EXPECT_EQ(compiler_.CompileBtnClick(), std::nullopt) << "a cancelled dialog ends the compile";
  EXPECT_EQ(model_.PrefsList.Value(kLastCompiled), "");
  // One end for the successful compile and one for the cancelled: the count rises even when
  // nothing was written.
  EXPECT_EQ(port_.compile_ended, 2) << "the window is given back either way";
}

// The message at the end names what was written, with sizes, and offers to
// test the site or to open the folder that holds it.
TEST_F(CompileTest, InteractiveCompileNamesWhatItWroteAndOffersTheSiteAndItsFolder) {
  // SetUp turns batch mode on, in which the completion question is left out.
  compiler_.BatchMode = false;
  struct Case {
    CompletedAnswer answer;
    // How often the output is to be opened; the field below says the same for its folder. At most
    // one of the two is 1.
    size_t opened;
    size_t folders;
  };
  for (const Case& c :
       {Case{CompletedAnswer::kTestSite, 1, 0}, Case{CompletedAnswer::kOpenFolder, 0, 1},
        Case{CompletedAnswer::kClose, 0, 0}}) {
    port_ = {};
    // Just one answer is scripted, so a second completion message in the same compile would fail.
    port_.completed_answers = {c.answer};
    model_.PrefsList.SetValue(kOverwrite, "1");
    ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
    ASSERT_EQ(port_.asked.size(), 1u);
    EXPECT_EQ(port_.asked[0].kind, MessageKind::kInformation);
    // The size is worked out from the finished file, so the message has to give the size after the
    // last write. The folder is named with its closing separator.
    EXPECT_EQ(port_.asked[0].text,
              "Compilation completed successfully.\r\n\r\nProgram: " + Path("out/site") + " (" +
                  FormatSize(std::filesystem::file_size(Path("out/site"))) +
                  ")\r\nFolder: " + Path("out/") + "\r\n\r\nDo you wish to test your web site?");
    EXPECT_EQ(port_.completed_can_test, std::vector<bool>{true});
    // The count form of the vector: 1 gives a list with the path once, 0 gives an empty list.
    EXPECT_EQ(port_.opened, std::vector<std::string>(c.opened, Path("out/site")));
    EXPECT_EQ(port_.folders_opened, std::vector<std::string>(c.folders, Path("out/")));
    // The port notes the last total at the moment of ShowCompleted, so a gauge filled only
    // afterwards would not pass.
    EXPECT_EQ(port_.completed_total, std::vector<int>{100}) << "the total gauge is full";
  }
}

TEST_F(CompileTest, BatchCompileAsksNothingAfterASuccess) {
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  // No answers are scripted either, so a question would fail in the port as well as here.
  EXPECT_TRUE(port_.asked.empty());
  EXPECT_TRUE(port_.opened.empty());
  ASSERT_EQ(port_.reported.size(), 1u) << "what was written is told for the log";
  // Only the beginning is compared because the size of the program follows. The text has single
  // line breaks where the interactive message leaves an empty line.
  EXPECT_TRUE(port_.reported[0].starts_with(
      "Compilation completed successfully.\r\nProgram: " + Path("out/site") + " ("))
      << port_.reported[0];
}

TEST_F(CompileTest, UntitledProjectGetsLastCompiledInMemoryOnly) {
  // A new model bears this name and has no file behind it; the rest of the test depends on that.
  ASSERT_EQ(model_.ProjectFileName, "Untitled");
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  const std::string compiled = model_.PrefsList.Value(kLastCompiled);
  EXPECT_FALSE(compiled.empty());
  EXPECT_EQ(model_.CompileDateLbl, compiled);
  // A relative name would be resolved against the current directory of the process, so that place
  // is checked on the next line besides the test's own folder.
  EXPECT_FALSE(std::filesystem::exists(Path("Untitled")));
  EXPECT_FALSE(std::filesystem::exists("Untitled"));
}

TEST_F(CompileTest, LastCompiledIsWrittenIntoTheStoredProjectAndNothingElse) {
  const std::string project = Path("p.qvx");
  {
    // The links and the icon go only into the file; the model in memory is then put back without
    // them. A compile that saved the whole model would lose them, and the comparison below would
    // show it.
    const ProjectModel unsaved = model_;
    model_.LinksList.Add("Home|https://example.invalid/");
    model_.IconData.assign(80, 3);
    SaveProject(project);
    model_ = unsaved;
  }
  const auto stored_entries = [&] {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string& name : EntryNames(project)) {
      // An entry that cannot be read becomes "?", so one that turns unreadable during the compile
      // differs from its earlier text.
      entries.emplace_back(name, Extract(project, name).value_or("?"));
    }
    return entries;
  };
  const auto before = stored_entries();
  // Readable by others before (a copy, say): the owner's alone after.
  std::filesystem::permissions(project, std::filesystem::perms(0644));

  model_.ProjectFileName = project;
  // These edits exist in memory only. The compile uses them for the output, but none of them may
  // reach the project file.
  model_.ProjectModified = true;
  model_.Fields.title = "Edited but not saved";
  model_.PrefsList.SetValue(kAllowMail, "0");
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());

  EXPECT_TRUE(model_.ProjectModified) << "the compile leaves the modified mark alone";
  const std::string compiled = model_.PrefsList.Value(kLastCompiled);
  ASSERT_FALSE(compiled.empty());
  const auto after = stored_entries();
  // Stops the test on a differing count, because the loop uses one index for both lists.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(before[i].first);
    EXPECT_EQ(after[i].first, before[i].first);
    if (before[i].first != "PrefsList") {
      EXPECT_EQ(after[i].second, before[i].second);
      continue;
    }
    std::vector<std::string> expected = Lines(before[i].second);
    // The stored settings had no date yet, so exactly one line is added, at the end, and the lines
    // before it keep their text and order.
    expected.push_back("LastCompiled=" + compiled);
    EXPECT_EQ(Lines(after[i].second), expected);
  }
  // The mode was 0644 before the compile, so this shows that it was narrowed and not merely kept.
  EXPECT_EQ(StatPath(project)->mode, 0600u) << "the file holds passwords";
}

TEST_F(CompileTest, LastCompiledReachesAProjectSavedThroughALink) {
  std::filesystem::create_directories(Path("projects"));
  SaveProject(Path("projects/p.qvx"));
  // The target is relative and is resolved from the folder of the link, so it leads to the file
  // saved above.
  std::filesystem::create_symlink("projects/p.qvx", Path("link.qvx"));
  model_.ProjectFileName = Path("link.qvx");
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());

  // Putting a new file in the place of the link's own name would turn the link into a plain file
  // and leave the real project without the date.
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.qvx"))) << "the link survives";
  const std::string stored = Extract(Path("projects/p.qvx"), "PrefsList").value_or("");
  EXPECT_NE(stored.find("LastCompiled=" + model_.PrefsList.Value(kLastCompiled)), std::string::npos)
      << stored;
}

TEST_F(CompileTest, ADamagedProjectFileIsNeverWrittenOver) {
  // Set explicitly so that the text searched for below is sure to be in the settings.
  model_.PrefsList.SetValue(kAllowMail, "1");
  // Level 0 stores the entries as they are, so the setting can be found in the file as plain text.
  SaveProject(Path("p.qvx"), /*level=*/0);
  std::vector<uint8_t> bytes = testing::ReadFileBytes(Path("p.qvx"));
  const std::string setting = "AllowMail=1";
  const auto at = std::search(bytes.begin(), bytes.end(), setting.begin(), setting.end());
  ASSERT_NE(at, bytes.end());
  // The text has 11 characters, so index 10 is its last one, the "1". Changing a byte in place
  // keeps every length and offset, and the archive still opens.
  at[setting.size() - 1] = '0';  // one flipped byte: the entry's CRC no longer matches
  testing::WriteFileBytes(Path("p.qvx"), bytes);
  model_.ProjectFileName = Path("p.qvx");

  try {
    compiler_.CompileBtnClick();
    // Reached only when nothing was thrown. The compile must not return normally here, although
    // the program itself was written.
    ADD_FAILURE() << "the compile reported success";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "The project file " + Path("p.qvx") +
                  " could not be read back (its entry \"PrefsList\" is damaged), so the date "
                  "of this compile was not recorded in it");
  }
  // Compared byte for byte: the damaged file stays as it is and is not rebuilt from what could
  // still be read.
  EXPECT_EQ(testing::ReadFileBytes(Path("p.qvx")), bytes);
  // The date is recorded after the output is in place, so a failure at that step does not cost the
  // user the program.
  EXPECT_TRUE(std::filesystem::exists(Path("out/site"))) << "the program was written";
}

// A project file stored without settings (written by hand, or by another
// tool) is no damaged one: the compile gives it settings of its own that hold
// the date, and reports success.
TEST_F(CompileTest, AProjectStoredWithoutSettingsGetsThemWithTheDate) {
  // SetUp has chosen the standard signatures. This project is written by hand with a bare writer,
  // so the project's must be set before it starts.
  SetArchiveSignatures(ProjectSignatures);
  {
    // The inner block destroys the writer before the compile opens the same file.
    TZipWriter writer;
    writer.PackLevel = 9;
    writer.SetZipName(Path("p.qvx"));
    MemoryStream links("Home\thttps://example.invalid/\r\n");
    ASSERT_EQ(writer.AddFromStream(&links, "LinksList"), 1);
  }
  model_.ProjectFileName = Path("p.qvx");
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  const std::string compiled = model_.PrefsList.Value(kLastCompiled);
  ASSERT_FALSE(compiled.empty());
  // The new entry comes after the one already there, which keeps its place.
  EXPECT_EQ(EntryNames(Path("p.qvx")), (std::vector<std::string>{"LinksList", "PrefsList"}));
  // Only the date is in it: the settings that the model holds in memory are not written along.
  EXPECT_EQ(Extract(Path("p.qvx"), "PrefsList"), "LastCompiled=" + compiled + "\r\n");
  EXPECT_EQ(Extract(Path("p.qvx"), "LinksList"), "Home\thttps://example.invalid/\r\n");
}

// A support archive without the installer program cannot give a package:
// the compile says so, records nothing and leaves the program and package of
// the last compile as they were.
TEST_F(CompileTest, InstallationPackageNeedsTheInstallerProgram) {
  // Asks for an installation package beside the program, which makes the compile need the support
  // archive.
  model_.PrefsList.SetValue(kInstallFile, "1");
  const struct {
    const char* what;
    std::optional<std::string> installer;  // work/[@@]Support; none: missing
    std::string message;
  } cases[] = {
      {"missing", std::nullopt,
       "The installer program is missing from the support archive (" + WorkDir() + "[@@]Support)"},
      {"a note", "Reserved for the installer program.",
       "The support archive holds no installer program, so no installation package can be "
       "made"},
  };
  for (const auto& c : cases) {
    // Clears what the case before left. Removing a file that is not there is no error, so the
    // first round passes too.
    std::filesystem::remove(Path("work/[@@]Support"));
    if (c.installer) WriteText("work/[@@]Support", *c.installer);
    std::filesystem::create_directories(Path("out"));
    WriteText("out/site-setup", "the package of an earlier compile");
    WriteText("out/site", "the program of an earlier compile");
    // An older program is in place, and without this the compile would ask before it came to the
    // package.
    model_.PrefsList.SetValue(kOverwrite, "1");
    try {
      compiler_.CompileBtnClick();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), c.message) << c.what;
    }
    // Although a missing installer is noticed only during the compile, the date must stay empty,
    // because nothing was delivered.
    EXPECT_EQ(model_.PrefsList.Value(kLastCompiled), "") << c.what;
    EXPECT_EQ(ReadText(Path("out/site-setup")), "the package of an earlier compile") << c.what;
    EXPECT_EQ(ReadText(Path("out/site")), "the program of an earlier compile") << c.what;
    // Two is the program and the package written above. A third item would be a temporary file
    // left behind by the failed compile.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("out")),
                            std::filesystem::directory_iterator()),
              2)
        << c.what << ": no temporary file beside them";
    std::vector<std::string> left = LeftInWorkDir();
    // LeftInWorkDir does not know the support archive as a support file, and the test put it there
    // itself, so it is taken out before the comparison.
    std::erase(left, "[@@]Support");
    EXPECT_EQ(left, std::vector<std::string>{}) << c.what;
  }
}

TEST_F(CompileTest, MissingSupportFilesFailAfterTheCleanUp) {
  struct Case {
    const char* name;
    const char* remove;
    std::string message;
  };
  const Case cases[] = {
      {"ViewerStub", "work/[@@]header", "Cannot open file " + Path("work/[@@]header")},
      {"DefaultAnimation", "work/default.avi",
       "Cannot open file " + Path("work/default.avi") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One file is missing per case. The other is in place, so the message can only be about the
    // one removed.
    std::filesystem::remove(Path(c.remove));
    port_ = {};
    try {
      compiler_.CompileBtnClick();
      ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
      // Any standard exception is accepted; the text alone decides whether the right file was
      // named.
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    EXPECT_FALSE(std::filesystem::exists(Path("out/site")));
    EXPECT_EQ(LeftInWorkDir(), std::vector<std::string>{});
    EXPECT_EQ(port_.compile_ended, 1);
    // A failed compile ends by clearing the action line, where a successful one leaves its closing
    // text standing.
    EXPECT_EQ(port_.actions.back(), "");
    // Puts back what the case removed. In the second case the stub is still there, and without
    // skip_existing the copy would fail on it.
    std::filesystem::copy_file("/bin/true", Path("work/[@@]header"),
                               std::filesystem::copy_options::skip_existing);
    WriteText("work/default.avi", "RIFF default animation");
  }
}

TEST_F(CompileTest, ProtectedPageSpeltOtherwiseThanOnDiskIsNotShippedInTheClear) {
  // The site holds members.htm in small letters, so on a file system that tells case apart this
  // path names no file.
  Protect(Path("site/MEMBERS.htm"), "pw");
  EXPECT_THROW(
      {
        try {
          // The inner handler checks the message and throws again, so that EXPECT_THROW outside
          // can check the type as well.
          compiler_.CompileBtnClick();
        } catch (const std::runtime_error& error) {
          EXPECT_EQ(std::string(error.what()), "The protected page " + Path("site/MEMBERS.htm") +
                                                   " cannot be found: No such file or directory");
          throw;
        }
      },
      std::runtime_error);
  // Had the compile gone on, members.htm would have matched no protected page and been packed
  // without a password, so there must be no output at all.
  EXPECT_FALSE(std::filesystem::exists(Path("out/site")));
}

}  // namespace
}  // namespace quorvex
