// What the compile page shows while a compile runs, and Abort.
#include <algorithm>
#include <filesystem>
#include <string>

#include "archive/zip_errors.h"
#include "project/setting_keys.h"
#include "tests/compiler/compile_fixture.h"

namespace quorvex {
namespace {

using testing::CompileTest;

// A file large enough that adding it takes many blocks.
std::string LargeText() {
  std::string text;
  for (int i = 0; text.size() < 3 * 1024 * 1024; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

class CompileAbortTest : public CompileTest {
 protected:
  // Runs the compile, which must end with "User Aborted Operation".
  void CompileExpectingAbort() {
    try {
      compiler_.CompileBtnClick();
      ADD_FAILURE() << "the compile was not aborted";
    } catch (const EUserCanceled& error) {
      EXPECT_STREQ(error.what(), "User Aborted Operation");
    }
  }

  // What every abort leaves: no output, no working files, nothing recorded,
  // the window given back.
  void ExpectNothingLeft() {
    EXPECT_FALSE(std::filesystem::exists(Path("out/site")));
    EXPECT_EQ(LeftInWorkDir(), std::vector<std::string>{});
    EXPECT_EQ(model_.PrefsList.Value(kLastCompiled), "");
    EXPECT_EQ(port_.compile_ended, 1);
    EXPECT_EQ(port_.actions.back(), "");
    EXPECT_TRUE(compiler_.AbortRequested());
  }
};

TEST_F(CompileAbortTest, AbortWhileALargeFileIsAddedLeavesNoOutput) {
  WriteText("site/big.txt", LargeText());
  // Overwrite "1": the old output goes without a question.
  std::filesystem::create_directories(Path("out"));
  WriteText("out/site", "the old program");
  model_.PrefsList.SetValue(kOverwrite, "1");
  bool clicked = false;
  port_.on_pump = [&] {
    if (!clicked && !port_.files.empty() && port_.files.back() == Path("site/big.txt") &&
        port_.file_progress.back() > 0) {
      clicked = true;
      compiler_.CompileClick();
    }
  };
  CompileExpectingAbort();
  ASSERT_TRUE(clicked);
  EXPECT_EQ(port_.asked.back().text, "Abort the compilation ?");
  EXPECT_EQ(port_.actions.at(port_.actions.size() - 2), "Parsing And Adding Components Of WebSite");
  ExpectNothingLeft();
}

TEST_F(CompileAbortTest, AbortAnsweredWithCancelChangesNothing) {
  WriteText("site/big.txt", LargeText());
  port_.abort_answer = false;
  int clicks = 0;
  port_.on_pump = [&] {
    if (!port_.files.empty() && port_.files.back() == Path("site/big.txt") && clicks < 3) {
      ++clicks;
      compiler_.CompileClick();
    }
  };
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  EXPECT_EQ(clicks, 3);
  EXPECT_FALSE(compiler_.AbortRequested());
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
    port_ = {};
    bool clicked = false;
    port_.on_pump = [&] {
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
    return port_.actions.back() == "Parsing And Adding Components Of WebSite" &&
           !std::filesystem::exists(Path("work/[@@]header.bin"));
  };
  int pumps_in_site_pass = 0;
  port_.on_pump = [&] { pumps_in_site_pass += in_site_pass() ? 1 : 0; };
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  const int last = pumps_in_site_pass;
  ASSERT_GT(last, 1);

  port_ = {};
  model_.PrefsList.SetValue(kLastCompiled, "");
  std::filesystem::remove(Path("out/site"));
  pumps_in_site_pass = 0;
  bool clicked = false;
  port_.on_pump = [&] {
    if (in_site_pass() && ++pumps_in_site_pass == last) {
      clicked = true;
      compiler_.CompileClick();
    }
  };
  CompileExpectingAbort();
  EXPECT_TRUE(clicked);
  ExpectNothingLeft();
}

TEST_F(CompileAbortTest, AbortAfterTheOutputIsWrittenKeepsItAndRecordsNothing) {
  bool clicked = false;
  port_.on_pump = [&] {
    if (!clicked && std::filesystem::exists(Path("out/site"))) {
      clicked = true;
      compiler_.CompileClick();
    }
  };
  CompileExpectingAbort();
  EXPECT_EQ(EntryNames(Path("out/site")).front(), "WebPrefs") << "the output is complete";
  EXPECT_EQ(model_.PrefsList.Value(kLastCompiled), "");
  EXPECT_EQ(LeftInWorkDir(), std::vector<std::string>{});
  EXPECT_EQ(port_.compile_ended, 1);
}

TEST_F(CompileAbortTest, AbortStartsFreshAtTheNextCompile) {
  port_.on_pump = [&] {
    if (port_.actions.back() == "Creating Web Preferences") compiler_.CompileClick();
  };
  CompileExpectingAbort();
  port_ = {};
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  EXPECT_FALSE(compiler_.AbortRequested());
}

TEST_F(CompileAbortTest, FileLabelShowsEntriesAndSiteFilesButNoWorkingFiles) {
  WriteText("work/def.avi", "RIFF custom");
  Protect(Path("site/members.htm"), "pw");
  // A saved project, so that its stored settings are updated too.
  {
    testing::ScriptedPort project_port;
    TZipWriter writer;
    ProjectFiles files(model_, writer, project_port, WorkDir(), ProgramPlaces{});  // no defaults
    files.Save(Path("p.qvx"));
  }
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());

  for (const std::string& label : port_.files) {
    EXPECT_NE(label, "PrefsList");
    EXPECT_EQ(label.find(WorkDir()), std::string::npos) << label;
    EXPECT_EQ(label.find("[@@]"), std::string::npos) << label;
  }
  const std::vector<std::string> expected_start = {"", "WebPrefs", "def.avi", "Pages"};
  ASSERT_GE(port_.files.size(), expected_start.size());
  EXPECT_EQ(std::vector<std::string>(port_.files.begin(), port_.files.begin() + 4), expected_start);
  const auto shown = [&](const std::string& label) {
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
  EXPECT_TRUE(std::is_sorted(tree.begin(), tree.end())) << "the tree's total only grows";
  EXPECT_EQ(tree.back(), 100);
  EXPECT_EQ(port_.actions.end(),
            std::find(port_.actions.begin(), port_.actions.end(), "Encrypting Requested Pages"))
      << "the pages are encrypted within the tree's run, not in a pass of their own";
}

TEST_F(CompileAbortTest, ZeroByteSiteLeavesBothGaugesAtZero) {
  std::filesystem::create_directories(Path("zero"));
  WriteText("zero/empty.htm", "");
  model_.Fields.web_dir = Path("zero");
  model_.Fields.start_page = Path("zero/empty.htm");
  ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
  const auto after_tree = std::find(port_.files.begin(), port_.files.end(), Path("zero/empty.htm"));
  ASSERT_NE(after_tree, port_.files.end());
  for (int percent : port_.total_progress) EXPECT_EQ(percent, 0);
  EXPECT_EQ(Extract(Path("out/site"), "empty.htm"), "");
}

}  // namespace
}  // namespace quorvex
