#include "platform/interrupt_watch.h"

#include "platform/signal_cleanup.h"

namespace quorvex {
namespace {

volatile std::sig_atomic_t interrupted = 0;

// The second signal of the kind ends the process, taking the listed
// temporary files with it.
void Record(int signal) {
  interrupted = 1;
  const struct sigaction ending = RemovingAction();
  sigaction(signal, &ending, nullptr);
}

struct sigaction RecordingAction() {
  struct sigaction action {};
  action.sa_handler = Record;
  sigemptyset(&action.sa_mask);
  return action;
}

}  // namespace

InterruptWatch::InterruptWatch() {
  interrupted = 0;
  const struct sigaction action = RecordingAction();
  sigaction(SIGINT, &action, &previous_interrupt_);
  sigaction(SIGTERM, &action, &previous_terminate_);
}

InterruptWatch::~InterruptWatch() {
  sigaction(SIGINT, &previous_interrupt_, nullptr);
  sigaction(SIGTERM, &previous_terminate_, nullptr);
  interrupted = 0;
}

bool InterruptWatch::Requested() { return interrupted != 0; }

}  // namespace quorvex
