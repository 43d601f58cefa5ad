#pragma once

#include <csignal>
#include <string>

// Named temporary files that SIGINT and SIGTERM must not leave behind. The
// files in being are kept in a process-wide list of fixed size, which the
// signal handler reads without locks or allocation: it removes them, then ends
// the process with the signal's default action.
namespace quorvex {

// How many files the list holds at once.
inline constexpr int kMaxListedFiles = 16;

// Keeps one file on the list while the object lives. A name longer than a
// file name can be, or a file past kMaxListedFiles, is not listed: it is still
// removed by its owner, only not by a signal.
class ListedFile {
 public:
  // `name`, a file of the directory open as `directory_fd`.
  // REQUIRES: `directory_fd` stays open while the object lives.
  ListedFile(int directory_fd, const std::string& name);
  ListedFile(const ListedFile&) = delete;
  ListedFile& operator=(const ListedFile&) = delete;
  ~ListedFile();

 private:
  int slot_ = -1;
};

// Blocks SIGINT and SIGTERM for the calling thread while it lives, so that
// creating a file and listing it, or putting it in place and taking it off the
// list, is one step as far as they are concerned. A signal that arrives
// meanwhile is delivered when the object goes.
class InterruptsHeld {
 public:
  InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
  ~InterruptsHeld();

 private:
  sigset_t previous_{};
};

// Makes SIGINT and SIGTERM run RemoveListedFilesAndEnd. A signal that the
// process ignores stays ignored, and one with a handler of its own keeps it.
void RemoveListedFilesOnSignal();

// The signal handler: removes the listed files, then raises `signal` again
// with its default action. Async-signal-safe.
void RemoveListedFilesAndEnd(int signal);

// The sigaction that runs RemoveListedFilesAndEnd, with SIGINT and SIGTERM
// blocked while it runs.
struct sigaction RemovingAction();

}  // namespace quorvex
