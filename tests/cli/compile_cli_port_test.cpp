// The compile's port for quorvexc: Ctrl-C reaches the compile as an Abort.
#include "cli/compile_cli_port.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/interrupt_watch.h"

namespace quorvex {
namespace {

TEST(CliCompilePortTest, InterruptIsPassedOnOnceAtThePump) {
  CliCompilePort port(/*overwrite=*/false, /*progress=*/nullptr, ProgressStyle::kNone);
  int aborts = 0;
  port.OnInterrupt = [&aborts] { ++aborts; };
  const InterruptWatch watch;
  port.Pump();
  EXPECT_EQ(aborts, 0);
  std::raise(SIGINT);
  port.Pump();
  port.Pump();
  EXPECT_EQ(aborts, 1);
}

// The text stays as the compile gave it: quorvexc shows it on one line, with
// the names in it escaped, where it reports the failure.
TEST(CliCompilePortTest, QuestionsFailWithTheirText) {
  CliCompilePort port(/*overwrite=*/false, /*progress=*/nullptr, ProgressStyle::kNone);
  try {
    port.AskOverwrite("out\033.exe\r\nalready exists, Overwrite ?");
    FAIL() << "the overwrite question did not fail";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(),
                 "out\033.exe\r\nalready exists, Overwrite ? (--overwrite replaces it)");
  }
  CliCompilePort allowed(/*overwrite=*/true, /*progress=*/nullptr, ProgressStyle::kNone);
  EXPECT_TRUE(allowed.AskOverwrite("out.exe already exists"));
}

}  // namespace
}  // namespace quorvex
