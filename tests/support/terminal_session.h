#pragma once

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace quorvex::testing {

// A program run on a terminal of its own (a pseudo-terminal), in `directory`
// ("" for the current one), answered line by line.
class TerminalSession {
 public:
  TerminalSession(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& directory,
                  const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    pid_ = ::forkpty(&fd_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
      for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
      }
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
  }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  ~TerminalSession() {
    if (fd_ >= 0) ::close(fd_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }

  // What the terminal showed since the last call, up to and with `text`
  // (everything to the end when `text` never comes).
  std::string ReadUntil(const std::string& text) {
    for (;;) {
      const size_t found = pending_.find(text);
      if (found != std::string::npos) {
        std::string shown = pending_.substr(0, found + text.size());
        pending_.erase(0, found + text.size());
        return shown;
      }
      char buffer[4096];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) return std::exchange(pending_, "");
      pending_.append(buffer, static_cast<size_t>(n));
    }
  }
  void Type(const std::string& line) {
    const std::string typed = line + "\n";
    EXPECT_EQ(::write(fd_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  }
  // Whether the terminal shows what is typed.
  bool Echoes() const {
    termios settings{};
    return ::tcgetattr(fd_, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
  }
  // Waits for the program to end; its exit status.
  int ExitStatus() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string pending_;
};

}  // namespace quorvex::testing
