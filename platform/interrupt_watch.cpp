#include "platform/interrupt_watch.h"

namespace quorvex {
namespace {

volatile std::sig_atomic_t interrupted = 0;

void Record(int) { interrupted = 1; }

struct sigaction RecordingAction() {
  struct sigaction action {};
  action.sa_handler = Record;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;  // the second signal takes the default action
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
