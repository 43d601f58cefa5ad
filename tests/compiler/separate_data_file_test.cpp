// Compiling with a separate data file: the program is the viewer stub alone,
// the site's archive goes into the data file beside it, and the two are
// replaced, kept or left out together.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>

#include "archive/signatures.h"
#include "archive/site_data_file.h"
#include "platform/file_system.h"
#include "project/setting_keys.h"
#include "tests/compiler/compile_fixture.h"
#include "tests/viewer/viewer_process.h"

namespace quorvex {
namespace {

using testing::CompileTest;
using testing::OutputEntry;
using testing::ReadFileBytes;

// Fixture whose tests start with the separate data file setting on; a test that wants the ordinary
// output turns it off itself. Each test compiles the fixture's small site through compiler_ and
// then judges the result from disk: the program against the stub's bytes, the data file through
// its entries, and both directories for leftovers. The settings in model_ and the scripted port_
// live as long as one test, so tests that loop over cases have to reset them between compiles.
class SeparateDataFileTest : public CompileTest {
 protected:
  void SetUp() override {
    CompileTest::SetUp();
    model_.PrefsList.SetValue(kWebSeperateData, "1");
  }

  // The names in the output's directory.
  std::set<std::string> InOutputDirectory() const {
    std::set<std::string> names;
    // directory_iterator throws on a directory that does not exist, so an output directory not yet
    // created counts as empty.
    if (!std::filesystem::exists(Path("out"))) return names;
    for (const auto& item : std::filesystem::directory_iterator(Path("out"))) {
      names.insert(item.path().filename().string());
    }
    return names;
  }
};

TEST_F(SeparateDataFileTest, ProgramIsTheStubAloneAndTheDataFileHoldsTheArchive) {
  Protect(Path("site/members.htm"), "members' password");
  const std::optional<CompileSummary> summary = compiler_.CompileBtnClick();
  ASSERT_TRUE(summary.has_value());
  const std::string program = Path("out/site");
  const std::string data = Path("out/site.dat");
  EXPECT_EQ(summary->output_path, program);
  EXPECT_EQ(summary->data_path, data);
  // Three entries built in memory (WebPrefs, def.avi, Pages) plus the four files of the site.
  EXPECT_EQ(summary->entries, 7);
  EXPECT_EQ(summary->bytes, StatPath(program)->size);
  EXPECT_EQ(summary->data_bytes, StatPath(data)->size);

  EXPECT_EQ(ReadFileBytes(program), ReadFileBytes("/bin/true")) << "nothing behind the stub";
  EXPECT_NE(StatPath(program)->mode & 0100, 0u) << "the program may be executed";
  // The mask 0111 covers the execute bits of owner, group and others: a mode of 0644 gives 0,
  // while 0755 would give 0111 and fail.
  EXPECT_EQ(StatPath(data)->mode & 0111, 0u) << "the data file is no program";

  // The data file is the archive alone: its first bytes are its first entry.
  const std::vector<uint8_t> bytes = ReadFileBytes(data);
  ASSERT_GE(bytes.size(), 4u);
  // The signature is stored with its lowest byte first. The top byte is widened to uint32_t before
  // the shift, because a value of 0x80 or more shifted by 24 would not fit in a signed int.
  EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24,
            ProjectSignatures.local);
  const std::vector<std::string> names = EntryNames(data);
  // Must stop the test on a mismatch, since the ranges below step three names into the vector. It
  // also exposes a duplicate name, which the set comparison would swallow.
  ASSERT_EQ(names.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
            (std::vector<std::string>{"WebPrefs", "def.avi", "Pages"}));
  // The site's files are compared as a set, so their order among themselves is not fixed here,
  // only that they follow the three built entries. Stored names separate directories with a
  // backslash.
  EXPECT_EQ(
      std::set<std::string>(names.begin() + 3, names.end()),
      (std::set<std::string>{"index.htm", "members.htm", "img\\logo.svg", "img\\prices.htm"}));
  for (const OutputEntry& entry : Entries(data)) {
    EXPECT_EQ(entry.aes256, entry.name == "members.htm") << entry.name;
  }
  EXPECT_EQ(Extract(data, "img\\prices.htm"), ReadText(Path("site/img/prices.htm")));
  EXPECT_EQ(Extract(data, "members.htm", "members' password"), ReadText(Path("site/members.htm")));
  EXPECT_EQ(Extract(data, "Pages"), "members.htm\r\n");
  EXPECT_EQ(Extract(data, "def.avi"), "RIFF default animation");

  EXPECT_EQ(InOutputDirectory(), (std::set<std::string>{"site", "site.dat"}));
  EXPECT_EQ(LeftInWorkDir(), std::vector<std::string>{});
  EXPECT_FALSE(model_.PrefsList.Value(kLastCompiled).empty());
}

TEST_F(SeparateDataFileTest, DataFileIsNamedByAppendingDatToTheProgramsPath) {
  struct Case {
    std::string output;
    std::string data;
  };
  // The suffix is added to the whole path and no extension is replaced: out/site.exe gives
  // out/site.exe.dat, where replacing would give out/site.dat. The outputs all differ, so no case
  // meets a file left by another.
  const Case cases[] = {
      {"out/harbour-lane", "out/harbour-lane.dat"},
      {"out/site.exe", "out/site.exe.dat"},
      {"out/v1.2/new/site", "out/v1.2/new/site.dat"},  // dots in a directory, created
      {"out/.hidden", "out/.hidden.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(SiteDataFileFor(Path(c.output)), Path(c.data));
    model_.Fields.output_file = Path(c.output);
    const std::optional<CompileSummary> summary = compiler_.CompileBtnClick();
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->data_path, Path(c.data));
    EXPECT_EQ(EntryNames(Path(c.data)).front(), "WebPrefs");
    EXPECT_EQ(ReadFileBytes(Path(c.output)), ReadFileBytes("/bin/true"));
  }
}

// Program and data file are asked about separately, the program first, but replaced only as a
// pair. In the last case the program gets a yes and the data file a no, and both old files must
// survive.
TEST_F(SeparateDataFileTest, AnExistingDataFileIsReplacedOnlyWhenAllowed) {
  struct Case {
    const char* name;
    const char* overwrite;
    bool old_program;  // a program from an earlier compile is there as well
    std::deque<bool> answers;
    std::vector<std::string> asked_about;  // in order
    bool replaced;
  };
  const Case cases[] = {
      {"Overwrite1ReplacesWithoutAsking", "1", true, {}, {}, true},
      {"Overwrite0AndYesReplaces", "0", false, {true}, {"out/site.dat"}, true},
      {"Overwrite0AndCancelKeeps", "0", false, {false}, {"out/site.dat"}, false},
      {"BothAskedAndYesToBothReplaces",
       "0",
       true,
       {true, true},
       {"out/site", "out/site.dat"},
       true},
      {"CancelForTheDataFileKeepsTheProgramToo",
       "0",
       true,
       {true, false},
       {"out/site", "out/site.dat"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the program written by the first case would still be there in the second,
    // which would then be asked an extra question it has no answer for.
    std::filesystem::remove_all(Path("out"));
    std::filesystem::create_directories(Path("out"));
    WriteText("out/site.dat", "the old data file");
    if (c.old_program) WriteText("out/site", "the old program");
    model_.PrefsList.SetValue(kOverwrite, c.overwrite);
    // A case that replaces the files leaves a value here, which would make the check of the next
    // cancelled case fail.
    model_.PrefsList.SetValue(kLastCompiled, "");
    port_.asked.clear();
    port_.overwrite_answers = c.answers;

    const std::optional<CompileSummary> summary = compiler_.CompileBtnClick();
    // A declined question ends the compile with an empty result, not with an exception as an abort
    // does.
    EXPECT_EQ(summary.has_value(), c.replaced);
    if (c.replaced) {
      EXPECT_EQ(EntryNames(Path("out/site.dat")).front(), "WebPrefs");
      EXPECT_EQ(ReadFileBytes(Path("out/site")), ReadFileBytes("/bin/true"));
      EXPECT_EQ(InOutputDirectory(), (std::set<std::string>{"site", "site.dat"}));
    } else {
      EXPECT_EQ(ReadText(Path("out/site.dat")), "the old data file");
      if (c.old_program) {
        EXPECT_EQ(ReadText(Path("out/site")), "the old program");
      } else {
        EXPECT_FALSE(std::filesystem::exists(Path("out/site")));
      }
      EXPECT_EQ(model_.PrefsList.Value(kLastCompiled), "");
    }
    std::vector<std::string> asked;
    for (const testing::Asked& question : port_.asked) asked.push_back(question.text);
    std::vector<std::string> expected;
    for (const std::string& name : c.asked_about) {
      expected.push_back(Path(name) + "\r\nalready exists, Overwrite ?");
    }
    EXPECT_EQ(asked, expected);
    // Comparing the questions shows what was asked; this shows that no answer was left over, for
    // instance when a compile stops after the first of two questions.
    EXPECT_TRUE(port_.overwrite_answers.empty()) << "every scripted answer was asked for";
    EXPECT_EQ(LeftInWorkDir(), std::vector<std::string>{});
  }
}

TEST_F(SeparateDataFileTest, WithoutTheSettingAStaleDataFileIsLeftAlone) {
  for (const char* setting : {"0", ""}) {
    SCOPED_TRACE(setting);
    std::filesystem::create_directories(Path("out"));
    WriteText("out/site.dat", "a data file from an earlier compile");
    model_.PrefsList.SetValue(kWebSeperateData, setting);
    // With overwriting allowed and no question needed, the old data file can only survive because
    // the compile does not touch it. The second pass also finds the program of the first.
    model_.PrefsList.SetValue(kOverwrite, "1");
    const std::optional<CompileSummary> summary = compiler_.CompileBtnClick();
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->data_path, "");
    EXPECT_EQ(ReadText(Path("out/site.dat")), "a data file from an earlier compile");
    // The archive is behind the program, as ever.
    const std::vector<uint8_t> stub = ReadFileBytes("/bin/true");
    const std::vector<uint8_t> program = ReadFileBytes(Path("out/site"));
    // std::equal reads as many bytes from the program as the stub has, so a shorter program has to
    // end the test here.
    ASSERT_GT(program.size(), stub.size());
    EXPECT_TRUE(std::equal(stub.begin(), stub.end(), program.begin()));
    EXPECT_EQ(EntryNames(Path("out/site")).front(), "WebPrefs");
  }
}

TEST_F(SeparateDataFileTest, AFailedCompileKeepsTheOldProgramAndDataFile) {
  struct Case {
    const char* name;
    std::function<void()> arrange;  // what makes the compile fail
    const char* message_names;      // the path the error names; "" for an Abort
  };
  const Case cases[] = {
      {"DataFileCannotBeWritten",
       [this] { std::filesystem::create_directories(Path("out/site.dat/in the way")); },
       "out/site.dat"},
      {"ProgramCannotBeWritten",
       [this] { std::filesystem::create_directories(Path("out/site/in the way")); }, "out/site"},
      {"ViewerStubIsMissing", [this] { std::filesystem::remove(Path("work/[@@]header")); },
       "work/[@@]header"},
      {"AbortWhileTheSiteIsAdded",
       [this] {
         // Clicks compile a second time once members.htm is the last file reported, which requests
         // the abort. The AbortRequested check keeps later pumps from clicking again, and the
         // empty check must come before back().
         port_.on_pump = [this] {
           if (!compiler_.AbortRequested() && !port_.files.empty() &&
               port_.files.back() == Path("site/members.htm")) {
             compiler_.CompileClick();
           }
         };
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Path("out"));
    std::filesystem::create_directories(Path("out"));
    // Must come before arrange, which may install on_pump in the port; afterwards it would wipe
    // that out. It also sets compile_ended back, so that the count below belongs to this case
    // alone.
    port_ = {};
    // Runs before the old files are written, because a directory cannot be created where a file
    // already stands. The two checks that follow then fill in only the paths still free.
    c.arrange();
    // The last compile's program and data file.
    if (!std::filesystem::exists(Path("out/site"))) WriteText("out/site", "the old program");
    if (!std::filesystem::exists(Path("out/site.dat"))) WriteText("out/site.dat", "old data");
    model_.PrefsList.SetValue(kOverwrite, "1");
    model_.PrefsList.SetValue(kLastCompiled, "");

    std::string message;
    try {
      compiler_.CompileBtnClick();
      // Reached only when nothing was thrown; the message then stays empty and the checks below
      // fail as well.
      ADD_FAILURE() << "the compile did not fail";
    } catch (const std::exception& error) {
      message = error.what();
    }
    if (*c.message_names != '\0') {
      EXPECT_NE(message.find(Path(c.message_names)), std::string::npos) << message;
    } else {
      EXPECT_EQ(message, "User Aborted Operation");
    }
    // Each is the last compile's, or the directory that was put in its way.
    for (const auto& [name, old] :
         {std::pair{"out/site", "the old program"}, std::pair{"out/site.dat", "old data"}}) {
      // The directory test comes first, so that ReadText is not used on a path where a directory
      // was put in the way.
      EXPECT_TRUE(std::filesystem::is_directory(Path(name)) || ReadText(Path(name)) == old) << name;
    }
    std::set<std::string> left = InOutputDirectory();
    left.erase("site");
    left.erase("site.dat");
    EXPECT_EQ(left, std::set<std::string>{}) << "no temporary file is left beside them";
    EXPECT_EQ(LeftInWorkDir(), std::vector<std::string>{});
    EXPECT_EQ(model_.PrefsList.Value(kLastCompiled), "");
    // The end of the compile is reported exactly once, even when it fails.
    EXPECT_EQ(port_.compile_ended, 1);
    // Puts back the stub that the missing stub case removed, so that the case after it fails for
    // its own reason. For the others the file exists and the copy does nothing.
    std::filesystem::copy_file("/bin/true", Path("work/[@@]header"),
                               std::filesystem::copy_options::skip_existing);
  }
}

#ifdef QUORVEX_VIEWER_PATH
// The real viewer as the stub: the program it becomes finds the data file
// the compile wrote beside it and serves the site from it.
TEST_F(SeparateDataFileTest, CompiledProgramServesTheSiteFromItsDataFile) {
  // The stub has to be in place before the compile, and overwriting is needed because copy_file
  // otherwise fails on an existing file.
  std::filesystem::copy_file(QUORVEX_VIEWER_PATH, Path("work/[@@]header"),
                             std::filesystem::copy_options::overwrite_existing);
  Protect(Path("site/members.htm"), "members' password");
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  // The program is byte for byte the viewer, so the pages served below cannot come from an archive
  // appended to it.
  ASSERT_EQ(ReadFileBytes(Path("out/site")), ReadFileBytes(QUORVEX_VIEWER_PATH));

  // The state directory is set to a path of the test's own, apart from that of the user running
  // it.
  testing::ViewerProcess viewer(Path("out/site"), {"--no-browser"},
                                {"XDG_STATE_HOME=" + Path("state")});
  const testing::ViewerSession session = testing::OpenSession(viewer.ReadLine());
  EXPECT_EQ(session.GetSite("/site/img/prices.htm").body,
            testing::Tagged(ReadText(Path("site/img/prices.htm"))));
  // No password has been given in this session, so the reply must carry the lock marker and none
  // of the page's own text.
  const testing::HttpResponse locked = session.GetSite("/site/members.htm");
  EXPECT_EQ(locked.body.find("Members only"), std::string::npos);
  EXPECT_NE(locked.body.find("qv-locked"), std::string::npos);
  EXPECT_EQ(WEXITSTATUS(viewer.Stop()), 0);
}
#endif

}  // namespace
}  // namespace quorvex
