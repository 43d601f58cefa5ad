/*
 * Keeps a fixed table of file names that a signal handler can walk while other code changes it. A
 * ListedFile claims a slot, fills it and only then publishes it; its destructor frees the slot.
 * The handler unlinks what is published, restores the default action and raises the signal again.
 */
#include "platform/signal_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace quorvex {
namespace {

enum SlotState : int { kFree, kFilling, kListed };

struct Slot {
  std::atomic<int> state{kFree};
  int directory_fd = -1;
  char name[NAME_MAX + 1] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the list without locks");

Slot slots[kMaxListedFiles];

sigset_t InterruptSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

}  // namespace

ListedFile::ListedFile(int directory_fd, const std::string& name) {
  if (name.size() > NAME_MAX) return;
  for (int i = 0; i < kMaxListedFiles; ++i) {
    int expected = kFree;
    // The exchange lets one thread alone claim a free slot, and the handler passes over a slot
    // still in kFilling.
    if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    slots[i].directory_fd = directory_fd;
    std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
    // Stored last, so that the handler sees kListed only once the descriptor and the whole name
    // are in place.
    slots[i].state.store(kListed);
    slot_ = i;
    return;
  }
}

ListedFile::~ListedFile() {
  if (slot_ >= 0) slots[slot_].state.store(kFree);
}

InterruptsHeld::InterruptsHeld() {
  const sigset_t signals = InterruptSignals();
  pthread_sigmask(SIG_BLOCK, &signals, &previous_);
}

// Puts back the saved mask instead of unblocking, so nested holds keep the signals blocked until
// the outermost goes.
InterruptsHeld::~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void RemoveListedFilesAndEnd(int signal) {
  for (Slot& slot : slots) {
    if (slot.state.load() == kListed) unlinkat(slot.directory_fd, slot.name, 0);
  }
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal, &default_action, nullptr);
  // Delivered with the default action as soon as the handler returns.
  raise(signal);
}

struct sigaction RemovingAction() {
  struct sigaction action {};
  action.sa_handler = RemoveListedFilesAndEnd;
  action.sa_mask = InterruptSignals();
  return action;
}

void RemoveListedFilesOnSignal() {
  const struct sigaction action = RemovingAction();
  for (const int signal : {SIGINT, SIGTERM}) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    if (current.sa_handler == SIG_DFL) sigaction(signal, &action, nullptr);
  }
}

}  // namespace quorvex
