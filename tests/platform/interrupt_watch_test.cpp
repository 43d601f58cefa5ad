/*
 * Checks, by raising real signals in the test process, that a live InterruptWatch records SIGINT
 * and SIGTERM, and that its end clears the record and restores the earlier handlers.
 */
#include "platform/interrupt_watch.h"

#include <gtest/gtest.h>

#include <csignal>

namespace quorvex {
namespace {

// Serves as a recognisable address: finding it installed again shows that the watch put the old
// handler back.
void Ignore(int) {}

using HandlerPointer = void (*)(int);

HandlerPointer CurrentHandler(int signal) {
  struct sigaction action {};
  // A null new action only queries the handler and changes nothing.
  sigaction(signal, nullptr, &action);
  return action.sa_handler;
}

TEST(InterruptWatchTest, SignalsAreRecordedInsteadOfEndingTheProcess) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const InterruptWatch watch;
    EXPECT_FALSE(InterruptWatch::Requested());
    std::raise(signal);
    EXPECT_TRUE(InterruptWatch::Requested());
  }
}

TEST(InterruptWatchTest, PreviousHandlersComeBackAndTheRecordIsCleared) {
  struct sigaction ignore {};
  ignore.sa_handler = Ignore;
  sigemptyset(&ignore.sa_mask);
  struct sigaction old_interrupt {
  }, old_terminate{};
  sigaction(SIGINT, &ignore, &old_interrupt);
  sigaction(SIGTERM, &ignore, &old_terminate);
  {
    const InterruptWatch watch;
    std::raise(SIGINT);
  }
  EXPECT_FALSE(InterruptWatch::Requested());
  EXPECT_EQ(CurrentHandler(SIGINT), &Ignore);
  EXPECT_EQ(CurrentHandler(SIGTERM), &Ignore);
  sigaction(SIGINT, &old_interrupt, nullptr);
  sigaction(SIGTERM, &old_terminate, nullptr);
}

TEST(InterruptWatchDeathTest, SecondSignalEndsTheProcess) {
  EXPECT_EXIT(
      {
        const InterruptWatch watch;
        std::raise(SIGINT);
        std::raise(SIGINT);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGINT), "");
}

}  // namespace
}  // namespace quorvex
