// What the compile page shows while a compile runs, and Abort.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "archive/zip_errors.h"
#include "project/setting_keys.h"
#include "tests/compiler/compile_fixture.h"

namespace quorvex {
namespace {

using testing::CompileTest;
using testing::ReadFileBytes;

// A file large enough that adding it takes many blocks.
std::string LargeText() {
  // The text is the same at each call, so a test can write it to the site and later compare an
  // extracted entry with a second call's result.
  std::string text;
  for (int i = 0; text.size() < 3 * 1024 * 1024; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// The tests drive the compiler through port_, a scripted window: the compile calls its on_pump
// hook while it works, and the hook clicks Abort by calling CompileClick from within.
// CompileExpectingAbort runs such a compile, and ExpectNothingLeft then checks the traces.
class CompileAbortTest : public CompileTest {
 protected:
  // Runs the compile, which must end with "User Aborted Operation".
  void CompileExpectingAbort() {
    // Only EUserCanceled is caught; any other exception escapes and fails the test.
    try {
      compiler_.CompileBtnClick();
      ADD_FAILURE() << "the compile was not aborted";
    } catch (const EUserCanceled& error) {
      EXPECT_STREQ(error.what(), "User Aborted Operation");
    }
  }

  // What every abort leaves: the output as it was (none, or `old`), no
  // working files, nothing recorded, the window given back.
  void ExpectNothingLeft(const std::optional<std::string>& old = std::nullopt) {
    if (old) {
      EXPECT_EQ(ReadText(Path("out/site")), *old) << "the last compile's program stays";
      // Counting the directory's entries also finds leftovers whose names are not known here.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("out")),
                              std::filesystem::directory_iterator()),
                1)
          << "no temporary file beside it";
    } else {
      EXPECT_FALSE(std::filesystem::exists(Path("out/site")));
    }
    EXPECT_EQ(LeftInWorkDir(), std::vector<std::string>{});
    // This holds only if no compile succeeded before, or if the test cleared the value.
    EXPECT_EQ(model_.PrefsList.Value(kLastCompiled), "");
    // The count runs since port_ was last reset, so a test with several compiles must reset it
    // before each.
    EXPECT_EQ(port_.compile_ended, 1);
    EXPECT_EQ(port_.actions.back(), "");
    // The flag stays set after the abort, until the next compile starts.
    EXPECT_TRUE(compiler_.AbortRequested());
  }
};

TEST_F(CompileAbortTest, AbortWhileALargeFileIsAddedKeepsTheOldProgram) {
  WriteText("site/big.txt", LargeText());
  // Overwrite "1": the old output goes without a question.
  std::filesystem::create_directories(Path("out"));
  WriteText("out/site", "the old program");
  model_.PrefsList.SetValue(kOverwrite, "1");
  bool clicked = false;
  port_.on_pump = [&] {
    // Progress above 0 on the large file places the click in the middle of adding it, and the flag
    // limits it to one click.
    if (!clicked && !port_.files.empty() && port_.files.back() == Path("site/big.txt") &&
        port_.file_progress.back() > 0) {
      clicked = true;
      compiler_.CompileClick();
    }
  };
  CompileExpectingAbort();
  // Without this an abort from some other cause could pass for the one intended.
  ASSERT_TRUE(clicked);
  EXPECT_EQ(port_.asked.back().text, "Abort the compilation ?");
  // The last action is the empty one that clears the label, so the one before it names the step
  // that was interrupted.
  EXPECT_EQ(port_.actions.at(port_.actions.size() - 2), "Parsing And Adding Components Of WebSite");
  ExpectNothingLeft("the old program");
}

TEST_F(CompileAbortTest, AbortAnsweredWithCancelChangesNothing) {
  WriteText("site/big.txt", LargeText());
  // The port answers the abort question with no.
  port_.abort_answer = false;
  int clicks = 0;
  port_.on_pump = [&] {
    // Three clicks show that a refused Abort can be repeated within one file without effect.
    if (!port_.files.empty() && port_.files.back() == Path("site/big.txt") && clicks < 3) {
      ++clicks;
      compiler_.CompileClick();
    }
  };
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  EXPECT_EQ(clicks, 3);
  EXPECT_FALSE(compiler_.AbortRequested());
  // The interrupted file must be whole, with no block lost or written twice around the questions.
  EXPECT_EQ(Extract(Path("out/site"), "big.txt"), LargeText());
  EXPECT_FALSE(model_.PrefsList.Value(kLastCompiled).empty());
}

// An Abort confirmed where no archive operation would see it still ends the
// compile, wherever it comes.
TEST_F(CompileAbortTest, AbortAtEveryPumpPointEndsTheCompile) {
  Protect(Path("site/members.htm"), "pw");
  const char* actions[] = {
      "Creating Web Preferences",
      "Adding The AVI File",
      "Parsing And Adding Components Of WebSite",
  };
  for (const char* action : actions) {
    SCOPED_TRACE(action);
    // This drops the previous hook and the counters, so it must come before the new hook is set.
    port_ = {};
    bool clicked = false;
    port_.on_pump = [&] {
      // A pump may come before any action has been shown, hence the check for an empty list.
      if (!clicked && !port_.actions.empty() && port_.actions.back() == action) {
        clicked = true;
        compiler_.CompileClick();
      }
    };
    CompileExpectingAbort();
    ExpectNothingLeft();
  }
}

TEST_F(CompileAbortTest, AbortAfterTheSitesLastBlockEndsTheCompile) {
  Protect(Path("site/members.htm"), "pw");
  // The last pump of the site's pass comes after its last block is written,
  // before the output is assembled.
  const auto in_site_pass = [&] {
    // The header file in the work directory does not exist until the output is assembled, so its
    // absence separates the site's own pumps from later ones under the same action.
    return port_.actions.back() == "Parsing And Adding Components Of WebSite" &&
           !std::filesystem::exists(Path("work/[@@]header.bin"));
  };
  int pumps_in_site_pass = 0;
  // The first run only counts the pumps of the pass and clicks nothing.
  port_.on_pump = [&] { pumps_in_site_pass += in_site_pass() ? 1 : 0; };
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  const int last = pumps_in_site_pass;
  // With a single pump the last would also be the first, and the test would show nothing about the
  // end of the pass.
  ASSERT_GT(last, 1);

  port_ = {};
  // ExpectNothingLeft expects no record and no output, so both traces of the counting run are
  // cleared.
  model_.PrefsList.SetValue(kLastCompiled, "");
  std::filesystem::remove(Path("out/site"));
  pumps_in_site_pass = 0;
  bool clicked = false;
  port_.on_pump = [&] {
    // The count rises only within the pass, because && skips the increment otherwise. The site is
    // unchanged, so the same number marks the same pump as in the first run.
    if (in_site_pass() && ++pumps_in_site_pass == last) {
      clicked = true;
      compiler_.CompileClick();
    }
  };
  CompileExpectingAbort();
  EXPECT_TRUE(clicked);
  ExpectNothingLeft();
}

// Once the new files are in place the compile has succeeded: an Abort then
// changes nothing.
TEST_F(CompileAbortTest, AbortOnceTheOutputIsInPlaceComesTooLate) {
  bool clicked = false;
  port_.on_pump = [&] {
    // The output's appearance under its final name is the sign that the files are in place.
    if (!clicked && std::filesystem::exists(Path("out/site"))) {
      clicked = true;
      compiler_.CompileClick();
    }
  };
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  // Without a click during the run the success above would say nothing about a late Abort.
  EXPECT_TRUE(clicked);
  EXPECT_EQ(EntryNames(Path("out/site")).front(), "WebPrefs") << "the output is complete";
  EXPECT_NE(model_.PrefsList.Value(kLastCompiled), "");
  EXPECT_EQ(LeftInWorkDir(), std::vector<std::string>{});
  EXPECT_EQ(port_.compile_ended, 1);
}

// A program with its data file and installation package: an Abort or a
// failure at any step leaves the last compile's three files byte for byte,
// and nothing beside them; a compile that completes replaces all three.
TEST_F(CompileAbortTest, AnAbortOrAFailureAnywhereKeepsTheLastCompilesFiles) {
  // This copy serves as the installer program from which the package is made.
  std::filesystem::copy_file("/bin/true", Path("work/[@@]Support"));
  model_.PrefsList.SetValue(kWebSeperateData, "1");
  model_.PrefsList.SetValue(kInstallFile, "1");
  model_.PrefsList.SetValue(kOverwrite, "1");
  const std::vector<std::string> outputs = {Path("out/site"), Path("out/site.dat"),
                                            Path("out/site-setup")};
  // A complete compile supplies the three files and the record that each later case must leave
  // alone.
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  std::vector<std::vector<uint8_t>> last;
  for (const std::string& output : outputs) last.push_back(ReadFileBytes(output));
  const std::string recorded = model_.PrefsList.Value(kLastCompiled);
  // The site grows after the first compile, so a file replaced by mistake would differ from the
  // saved bytes.
  WriteText("site/big.txt", LargeText());

  // Clicks Abort at the first pump of `action`.
  const auto abort_in = [this](std::string action) {
    // Two steps are needed: the table stores a function, and calling it sets the hook. A hook set
    // while the table is built would be lost when port_ is reset for each case.
    return [this, action] {
      port_.on_pump = [this, action] {
        // AbortRequested serves as the guard against a second click, as it starts out false in
        // each compile.
        if (!compiler_.AbortRequested() && port_.actions.back() == action) {
          compiler_.CompileClick();
        }
      };
    };
  };
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* message;
  };
  // The case without an installer program comes last because it deletes a file that the aborted
  // compiles need, and the loop does not put it back.
  const Case cases[] = {
      {"abort while the site is added", abort_in("Parsing And Adding Components Of WebSite"),
       "User Aborted Operation"},
      {"abort while the program is written", abort_in("Writing The Program"),
       "User Aborted Operation"},
      {"abort while the package is made", abort_in("Creating The Installation Package"),
       "User Aborted Operation"},
      {"no installer program", [this] { std::filesystem::remove(Path("work/[@@]Support")); },
       "The installer program is missing from the support archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset has to come before arrange, which sets the hook in the new port.
    port_ = {};
    c.arrange();
    try {
      compiler_.CompileBtnClick();
      ADD_FAILURE() << "the compile did not stop";
    } catch (const std::exception& error) {
      // Only the beginning is compared, so further detail in a message is allowed.
      EXPECT_TRUE(std::string(error.what()).starts_with(c.message)) << error.what();
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
      EXPECT_EQ(ReadFileBytes(outputs[i]), last[i]) << outputs[i];
    }
    // The program, the data file and the package make three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("out")),
                            std::filesystem::directory_iterator()),
              3)
        << "no temporary file beside them";
    std::vector<std::string> left = LeftInWorkDir();
    // The support file was put there by the test and is no leftover; where the last case has
    // deleted it, this erases nothing.
    std::erase(left, "[@@]Support");
    EXPECT_EQ(left, std::vector<std::string>{});
    EXPECT_EQ(model_.PrefsList.Value(kLastCompiled), recorded);
  }

  port_ = {};
  // The last case deleted the installer program, and copy_file would fail on a file that exists.
  if (!std::filesystem::exists(Path("work/[@@]Support"))) {
    std::filesystem::copy_file("/bin/true", Path("work/[@@]Support"));
  }
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  // With separate data the site's files are in site.dat, not in the program.
  EXPECT_EQ(Extract(Path("out/site.dat"), "big.txt"), LargeText());
  EXPECT_NE(ReadFileBytes(Path("out/site-setup")), last[2]);
}

TEST_F(CompileAbortTest, AbortStartsFreshAtTheNextCompile) {
  port_.on_pump = [&] {
    if (port_.actions.back() == "Creating Web Preferences") compiler_.CompileClick();
  };
  CompileExpectingAbort();
  // The reset also removes the hook, so nothing clicks Abort in the second compile.
  port_ = {};
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  EXPECT_FALSE(compiler_.AbortRequested());
}

TEST_F(CompileAbortTest, FileLabelShowsEntriesAndSiteFilesButNoWorkingFiles) {
  WriteText("work/def.avi", "RIFF custom");
  Protect(Path("site/members.htm"), "pw");
  // A saved project, so that its stored settings are updated too.
  {
    // Saving reports to a port of its own, which keeps its labels out of the list checked below.
    // The block ends the writer's life before the compile starts.
    testing::ScriptedPort project_port;
    TZipWriter writer;
    ProjectFiles files(model_, writer, project_port, WorkDir(), ProgramPlaces{});  // no defaults
    files.Save(Path("p.qvx"));
  }
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());

  for (const std::string& label : port_.files) {
    // Three kinds of label would give away internals: the settings entry, a path in the work
    // directory and a name with the working files' prefix.
    EXPECT_NE(label, "PrefsList");
    EXPECT_EQ(label.find(WorkDir()), std::string::npos) << label;
    EXPECT_EQ(label.find("[@@]"), std::string::npos) << label;
  }
  const std::vector<std::string> expected_start = {"", "WebPrefs", "def.avi", "Pages"};
  // Stops the test before the range below could reach past the end of a shorter list.
  ASSERT_GE(port_.files.size(), expected_start.size());
  EXPECT_EQ(std::vector<std::string>(port_.files.begin(), port_.files.begin() + 4), expected_start);
  const auto shown = [&](const std::string& label) {
    // Counts exact matches, so a page handled in two passes would show up as 2.
    return std::count(port_.files.begin(), port_.files.end(), label);
  };
  EXPECT_EQ(shown(Path("site/index.htm")), 1);
  EXPECT_EQ(shown(Path("site/members.htm")), 1) << "encrypted as it is added";
  EXPECT_EQ(port_.files.at(port_.files.size() - 2), "Cleaning up");
  EXPECT_EQ(port_.files.back(), "") << "the project's settings are written last";
}

TEST_F(CompileAbortTest, GaugesFollowTheTreeProtectedPagesIncluded) {
  WriteText("site/big.txt", LargeText());
  Protect(Path("site/members.htm"), "pw");
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  EXPECT_EQ(port_.file_progress.front(), 0);
  EXPECT_EQ(port_.total_progress.front(), 0);
  for (int percent : port_.file_progress) EXPECT_TRUE(percent >= 0 && percent <= 100) << percent;

  // Picks out the total gauge's values reported while one action was shown, in the order they
  // came.
  const auto totals_of = [&](const std::string& action) {
    std::vector<int> totals;
    for (const auto& [shown, percent] : port_.total_by_action) {
      if (shown == action) totals.push_back(percent);
    }
    return totals;
  };
  for (int percent : totals_of("Adding The AVI File")) EXPECT_EQ(percent, 0) << "no total";
  const std::vector<int> tree = totals_of("Parsing And Adding Components Of WebSite");
  ASSERT_GT(tree.size(), 10u);
  // Equal neighbours count as sorted: the total may stand still but must not fall back, not even
  // between actions.
  EXPECT_TRUE(std::is_sorted(port_.total_progress.begin(), port_.total_progress.end()))
      << "the total only grows";
  EXPECT_GT(tree.back(), 0);
  // Writing the program has a share of the total of its own, so the tree has to end below 100 and
  // the next action has to go beyond it.
  EXPECT_LT(tree.back(), 100) << "the program is still to be written";
  const std::vector<int> writing = totals_of("Writing The Program");
  ASSERT_FALSE(writing.empty());
  EXPECT_GT(writing.back(), tree.back());
  EXPECT_EQ(port_.total_progress.back(), 100);
  // Completion is reported once, and with a full gauge.
  EXPECT_EQ(port_.completed_total, std::vector<int>{100});
  EXPECT_EQ(port_.actions.end(),
            std::find(port_.actions.begin(), port_.actions.end(), "Encrypting Requested Pages"))
      << "the pages are encrypted within the tree's run, not in a pass of their own";
}

// One large file: the total follows its bytes through many values, not one
// jump when the file is done.
TEST_F(CompileAbortTest, TotalFollowsTheBytesOfALargeFile) {
  WriteText("site/big.txt", LargeText());
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  // A set drops repeated values, so the count below is of distinct positions of the gauge; 0 and
  // 100 are taken out because a single jump would show those too.
  std::set<int> values(port_.total_progress.begin(), port_.total_progress.end());
  values.erase(0);
  values.erase(100);
  EXPECT_GT(values.size(), 10u) << "intermediate values";
  EXPECT_EQ(port_.total_progress.back(), 100);
}

TEST_F(CompileAbortTest, ZeroByteSiteCompilesAndEndsTheTotalFull) {
  std::filesystem::create_directories(Path("zero"));
  WriteText("zero/empty.htm", "");
  // The site's only file is empty, so its total is 0 bytes and a percentage cannot come from
  // dividing by it.
  model_.Fields.web_dir = Path("zero");
  model_.Fields.start_page = Path("zero/empty.htm");
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  const auto tree = std::find(port_.files.begin(), port_.files.end(), Path("zero/empty.htm"));
  // The file must still be shown although it has no bytes to report progress on.
  ASSERT_NE(tree, port_.files.end());
  EXPECT_EQ(port_.total_progress.back(), 100);
  // The entry exists and is empty; it is not left out for having no data.
  EXPECT_EQ(Extract(Path("out/site"), "empty.htm"), "");
}

}  // namespace
}  // namespace quorvex
