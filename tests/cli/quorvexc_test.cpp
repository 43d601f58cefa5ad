/*
 * Runs the command-line program with arguments that need no project or archive and looks at its
 * exit status, standard output and standard error. Help and version text that was asked for must
 * go to standard output with success, while usage errors must go to standard error and leave
 * standard output empty. Each run stands alone, so the tests share no state and may run in any
 * order.
 */
#include "cli/quorvexc.h"

#include <gtest/gtest.h>

#include "cli/version.h"
#include "tests/cli/cli_fixture.h"

namespace quorvex {
namespace {

using testing::Quorvexc;
using testing::Result;

TEST(QuorvexcTest, VersionAndHelpSucceedOnStandardOutput) {
  const Result version = Quorvexc({"--version"});
  EXPECT_EQ(version.status, kExitOk);
  EXPECT_EQ(version.out, std::string("quorvexc ") + kVersion + "\n");
  EXPECT_TRUE(version.err.empty());

  const Result help = Quorvexc({"--help"});
  EXPECT_EQ(help.status, kExitOk);
  EXPECT_TRUE(help.out.starts_with("Usage: quorvexc"));
  EXPECT_TRUE(help.err.empty());
}

// The command-line program has no window: its help must not send the user
// looking for one.
TEST(QuorvexcTest, HelpTextsSpeakOfNoWindow) {
  // The type is spelled out because a range-for cannot deduce one from nested braces.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"new", "--help"}, {"set", "--help"}, {"compile", "--help"}}) {
    const Result help = Quorvexc(args);
    // The search minds case: "window" anywhere in a help text fails, even inside a longer word,
    // while "Window" with a capital would pass.
    EXPECT_EQ(help.out.find("window"), std::string::npos) << args.front() << ":\n" << help.out;
  }
}

TEST(QuorvexcTest, HelpListsTheZipCommands) {
  const std::string help = Quorvexc({"--help"}).out;
  for (const char* command : {"list", "test", "cat", "extract", "add-stream", "remove"}) {
    EXPECT_NE(help.find(std::string("  zip ") + command + " "), std::string::npos) << command;
  }
}

TEST(QuorvexcTest, UsageErrorsExitWithTwoAndExplainOnStandardError) {
  struct Case {
    std::vector<std::string> args;
    std::string error_start;
  };
  // Called with no arguments, the program prints the usage text, as --help does, but on standard
  // error and with the usage status.
  const Case cases[] = {
      {{}, "Usage: quorvexc"},
      {{"--frobnicate"}, "quorvexc: unknown option '--frobnicate'"},
      {{"frobnicate"}, "quorvexc: unknown command 'frobnicate'"},
  };
  for (const Case& c : cases) {
    const Result result = Quorvexc(c.args);
    EXPECT_EQ(result.status, kExitUsage);
    EXPECT_TRUE(result.out.empty());
    EXPECT_TRUE(result.err.starts_with(c.error_start)) << result.err;
  }
}

}  // namespace
}  // namespace quorvex
