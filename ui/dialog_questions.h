#pragma once

#include "ui/file_dialogs.h"
#include "ui/user_questions.h"

namespace quorvex::ui {

// The questions asked with Qt's message boxes and dialogs, modal over the
// active window. Their texts show as plain text, the names in them escaped
// (ShownMessage of platform/shown_text.h); an input box's field is left as it
// is.
class DialogQuestions final : public UserQuestions {
 public:
  DialogQuestions() = default;

  MessageAnswer Ask(MessageKind kind, std::string_view caption, std::string_view text,
                    MessageButtons buttons) override;
  bool AskOverwrite(std::string_view text) override;
  bool AskAbort(std::string_view text) override;
  CompletedAnswer AskCompleted(std::string_view text, bool can_test) override;
  void ShowError(std::string_view message) override;
  void ShowWarning(std::string_view text) override;
  std::optional<std::string> ChooseOpenFile(const FileDialogOptions& options) override;
  std::optional<std::string> ChooseSaveFile(const FileDialogOptions& options) override;
  std::optional<std::string> ChooseFolder(std::string_view prompt) override;
  bool Confirm(std::string_view text) override;
  std::optional<std::string> AskText(std::string_view caption, std::string_view prompt,
                                     std::string_view current) override;
  std::optional<std::string> AskPassword(std::string_view caption, std::string_view prompt,
                                         std::string_view current) override;

 private:
  FileDialogs dialogs_;
};

// The questions of a run that nobody can answer: a batch compile without a
// display, or a run that is being ended by a signal. Each question and notice
// is one line on standard error ("quorvex: TEXT", the names in it shown
// escaped; a warning a line per line of its text); questions take the answer
// that changes nothing (No, Cancel), and no file or folder is chosen.
class UnattendedQuestions final : public UserQuestions {
 public:
  bool Watched() const override { return false; }
  MessageAnswer Ask(MessageKind kind, std::string_view caption, std::string_view text,
                    MessageButtons buttons) override;
  bool AskOverwrite(std::string_view text) override;
  bool AskAbort(std::string_view text) override;
  CompletedAnswer AskCompleted(std::string_view text, bool can_test) override;
  void ShowError(std::string_view message) override;
  void ShowWarning(std::string_view text) override;
  std::optional<std::string> ChooseOpenFile(const FileDialogOptions& options) override;
  std::optional<std::string> ChooseSaveFile(const FileDialogOptions& options) override;
  std::optional<std::string> ChooseFolder(std::string_view prompt) override;
  bool Confirm(std::string_view text) override;
  std::optional<std::string> AskText(std::string_view caption, std::string_view prompt,
                                     std::string_view current) override;
  std::optional<std::string> AskPassword(std::string_view caption, std::string_view prompt,
                                         std::string_view current) override;
};

}  // namespace quorvex::ui
