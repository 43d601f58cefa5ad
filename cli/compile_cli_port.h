#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "compiler/compile_port.h"
#include "project/text_lines.h"

namespace quorvex {

// The compile's port for quorvexc, which never waits: the answer to the
// overwrite question comes from --overwrite, and every other question, and the
// save dialog, fail the compile with their text on one line. With a terminal
// to draw on, it shows the compile page as one line: a bar for the current
// run, its percentage, the step and the file. Files of the site passed over
// are told as warning lines to `warnings`, when given.
class CliCompilePort final : public CompilePort {
 public:
  // `terminal` is standard error when it is a terminal, else null.
  CliCompilePort(bool overwrite, std::ostream* terminal, std::ostream* warnings = nullptr);
  CliCompilePort(const CliCompilePort&) = delete;
  CliCompilePort& operator=(const CliCompilePort&) = delete;
  // Clears the progress line.
  ~CliCompilePort() override;

  MessageAnswer Ask(MessageKind kind, std::string_view caption, std::string_view text,
                    MessageButtons buttons) override;
  bool AskOverwrite(std::string_view text) override;
  bool AskAbort(std::string_view text) override;
  std::optional<std::string> ChooseSaveFile(const FileDialogOptions& options) override;

  // Calls OnInterrupt, once, when the user interrupted the run (Ctrl-C or
  // SIGTERM under an InterruptWatch).
  void Pump() override;
  std::function<void()> OnInterrupt;

  void ShowAction(std::string_view text) override;
  void ShowFile(std::string_view text) override;
  void ShowTotalProgress(int percent) override;
  void ReportPassedOver(std::string_view path, std::string_view reason) override;

 private:
  void Draw();

  bool overwrite_;
  std::ostream* terminal_;
  std::ostream* warnings_;
  std::string action_;
  std::string file_;
  int total_percent_ = 0;
  bool drawn_ = false;
  bool interrupt_passed_on_ = false;
};

}  // namespace quorvex
