#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/progress_format.h"
#include "compiler/compile_port.h"

namespace quorvex {

// How the compile's progress is shown.
enum class ProgressStyle {
  kNone,
  // One line drawn over and over with carriage returns, fitted to the
  // terminal's width ($COLUMNS, else the terminal's own, else 80).
  kTerminal,
  // A plain line per step and per tenth of the site's files, for a log.
  kLines,
};

// The compile's port for quorvexc, which never waits: the answer to the
// overwrite question comes from --overwrite, and every other question, and the
// save dialog, fail the compile with their text (an exception whose message
// is shown with MessageLine). It shows the compile's progress to `progress` in
// `style`: the step in the program's own words, the site's files added so far
// out of SetSite's count with the file's path within the site, and the
// compile's total percentage, which follows the bytes written and reaches 100
// when the compile completes. Files of the site passed over are told as
// warning lines to `warnings`, when given, and so is the message that names
// what a compile wrote, unless `Quiet`. Every name it writes is shown escaped
// (platform/shown_text.h).
class CliCompilePort final : public CompilePort {
 public:
  CliCompilePort(bool overwrite, std::ostream* progress, ProgressStyle style,
                 std::ostream* warnings = nullptr);
  CliCompilePort(const CliCompilePort&) = delete;
  CliCompilePort& operator=(const CliCompilePort&) = delete;
  // Clears the terminal's progress line.
  ~CliCompilePort() override;

  // The web directory (files are shown relative to it) and the number of
  // files the compile will add from it.
  void SetSite(const std::string& web_dir, int files);

  MessageAnswer Ask(MessageKind kind, std::string_view caption, std::string_view text,
                    MessageButtons buttons) override;
  bool AskOverwrite(std::string_view text) override;
  bool AskAbort(std::string_view text) override;
  std::optional<std::string> ChooseSaveFile(const FileDialogOptions& options) override;
  // Never asked: quorvexc compiles in batch mode.
  CompletedAnswer AskCompleted(std::string_view text, bool can_test) override;
  // A line "quorvexc: LINE" for each line of `text`.
  void ReportCompleted(std::string_view text) override;
  // Set for --quiet: no message about what was written.
  bool Quiet = false;

  // Calls OnInterrupt, once, when the user interrupted the run (Ctrl-C or
  // SIGTERM under an InterruptWatch).
  void Pump() override;
  std::function<void()> OnInterrupt;

  void ShowAction(std::string_view text) override;
  void ShowFile(std::string_view text) override;
  void ShowTotalProgress(int percent) override;
  void ReportPassedOver(std::string_view path, std::string_view reason) override;
  void ReportWarning(std::string_view text) override;

 private:
  void Draw();
  void Clear();
  bool InSiteStep() const;

  bool overwrite_;
  std::ostream* progress_;
  ProgressStyle style_;
  std::ostream* warnings_;
  std::string web_dir_;  // with "/" at its end
  ProgressState state_;
  int site_files_ = 0;
  int plain_tenth_ = -1;         // the last tenth of the files told as a plain line
  int plain_percent_tenth_ = 0;  // the last tenth of the total told so
  bool drawn_ = false;
  bool interrupt_passed_on_ = false;
};

}  // namespace quorvex
