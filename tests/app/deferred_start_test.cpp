/*
 * Checks which operations HandleDeferredStart asks for, and in which order, for given arguments
 * and a remembered last project. A recording StartActions takes the calls as text and can throw at
 * a chosen one, so the tests see how far a start got. RunState goes in with the last project and
 * comes back with the batch flag and, after a successful reopen, without that project.
 */
#include "app/deferred_start.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace quorvex {
namespace {

using Calls = std::vector<std::string>;

// Records each operation; throws where told to.
class RecordingActions : public StartActions {
 public:
  Calls calls;
  // Left empty it matches nothing, because a recorded call is never an empty string.
  std::string fail_on;  // a call, as recorded, that throws

  void Open(const std::string& path) override { Record("Open " + path); }
  void New() override { Record("New"); }
  void Compile() override { Record("Compile"); }
  void PostClose() override { Record("PostClose"); }

 private:
  void Record(const std::string& call) {
    // Recorded before the throw, so a failing call shows up as the last entry of the list.
    calls.push_back(call);
    if (call == fail_on) throw std::runtime_error("failed: " + call);
  }
};

class DeferredStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The upper case extension shows that a batch ignores letter case. b.txt exists as well, so a
    // batch skips it for its extension and not because it is missing.
    for (const char* name : {"a.QVX", "b.txt", "c.qvx"}) {
      testing::WriteFileBytes(dir_ / name, {'x'});
    }
  }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  testing::TempDir dir_;
};

TEST_F(DeferredStartTest, RunsWhatTheArgumentsAsk) {
  const std::string a = PathOf("a.QVX");
  const std::string b = PathOf("b.txt");
  const std::string c = PathOf("c.qvx");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    // No value means that nothing is remembered, which leads to New. An empty string is a
    // remembered untitled project and leads to Open with an empty path.
    std::optional<std::string> last_project;
    Calls calls;
    bool batch;
  };
  // The missing gone.qvx turns into an empty last component, so Open receives the directory with
  // its trailing slash, which is what PathOf("") builds. Where arguments are given, /last.qvx must
  // not appear among the calls. The batch flag is set even when no argument is a project.
  const Case cases[] = {
      {"no arguments and no last project", {}, std::nullopt, {"New"}, false},
      {"no arguments reopen the last project", {}, c, {"Open " + c}, false},
      {"an untitled last project opens nothing", {}, "", {"Open "}, false},
      {"one project", {a}, "/last.qvx", {"Open " + a}, false},
      {"one missing project opens its long form",
       {PathOf("gone.qvx")},
       {},
       {"Open " + PathOf("")},
       false},
      {"one other file", {b}, "/last.qvx", {}, false},
      {"the switch alone", {"/COMPILE"}, "/last.qvx", {}, false},
      {"a batch skips other files and closes",
       {"/compile", a, b, c},
       "/last.qvx",
       {"Open " + a, "Compile", "Open " + c, "Compile", "PostClose"},
       true},
      {"a lower case short switch batches",
       {"-c", c},
       {},
       {"Open " + c, "Compile", "PostClose"},
       true},
      {"a batch of no projects only closes", {"/COMPILE", b, "notes"}, {}, {"PostClose"}, true},
      {"two projects without the switch", {a, c}, "/last.qvx", {}, false},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    RunState state;
    state.LastProject = test_case.last_project;
    RecordingActions actions;
    HandleDeferredStart(test_case.arguments, state, actions);
    EXPECT_EQ(actions.calls, test_case.calls);
    EXPECT_EQ(state.BatchMode, test_case.batch);
  }
}

TEST_F(DeferredStartTest, ReopeningClearsTheLastProjectOnlyAfterItOpened) {
  RunState state;
  state.LastProject = PathOf("c.qvx");
  RecordingActions actions;
  HandleDeferredStart({}, state, actions);
  EXPECT_FALSE(state.LastProject);
  // With no last project left, the caption falls back to its fixed text.
  EXPECT_EQ(state.ActionCaption(), "Preparing For Compilation");

  RunState failing;
  failing.LastProject = PathOf("c.qvx");
  RecordingActions failing_actions;
  failing_actions.fail_on = "Open " + PathOf("c.qvx");
  EXPECT_THROW(HandleDeferredStart({}, failing, failing_actions), std::runtime_error);
  // The project is cleared after Open returns, so an Open that throws leaves it remembered.
  EXPECT_EQ(failing.LastProject, PathOf("c.qvx"));
}

TEST_F(DeferredStartTest, AnErrorEndsTheBatchWithoutClosing) {
  const std::string a = PathOf("a.QVX");
  const std::string c = PathOf("c.qvx");
  struct Case {
    const char* name;
    std::string fail_on;
    Calls calls;
  };
  // "Compile" matches the first compile, so the second project is never opened in that row. No row
  // ends with PostClose.
  const Case cases[] = {
      {"compile of the first", "Compile", {"Open " + a, "Compile"}},
      {"open of the first", "Open " + a, {"Open " + a}},
      {"open of the second", "Open " + c, {"Open " + a, "Compile", "Open " + c}},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    RunState state;
    RecordingActions actions;
    actions.fail_on = test_case.fail_on;
    try {
      HandleDeferredStart({"/COMPILE", a, c}, state, actions);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "failed: " + test_case.fail_on);
    }
    EXPECT_EQ(actions.calls, test_case.calls);
    // This holds even when the first Open throws, so the flag is set before any project is opened.
    EXPECT_TRUE(state.BatchMode);
  }
}

}  // namespace
}  // namespace quorvex
