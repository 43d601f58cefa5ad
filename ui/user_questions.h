#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "compiler/compile_port.h"  // CompletedAnswer
#include "platform/message_box.h"
#include "project/project_port.h"

namespace quorvex::ui {

// Everything the window asks of its user: message boxes, the error box and
// the file and folder choosers. The program answers with Qt's dialogs
// (DialogQuestions); a run that nobody watches answers on standard error
// (UnattendedQuestions); tests answer from a script.
class UserQuestions {
 public:
  virtual ~UserQuestions() = default;

  // False when nobody can see or answer: the run must then end by itself
  // where it would wait for the user.
  virtual bool Watched() const { return true; }

  virtual MessageAnswer Ask(MessageKind kind, std::string_view caption, std::string_view text,
                            MessageButtons buttons) = 0;
  // The warning box with Yes and Cancel before an existing file is replaced;
  // true for Yes.
  virtual bool AskOverwrite(std::string_view text) = 0;
  // The confirmation box with Cancel and Abort; true for Abort. Cancel is
  // the default button, so that Enter and Escape both keep the compile going.
  virtual bool AskAbort(std::string_view text) = 0;
  // The information box that ends a successful compile: `text`, and the
  // choice of testing the site (when `can_test`), opening its folder or
  // closing the box.
  virtual CompletedAnswer AskCompleted(std::string_view text, bool can_test) = 0;
  // The confirmation box with Yes and Cancel; true for Yes.
  virtual bool Confirm(std::string_view text) = 0;
  // The application's standard error box.
  virtual void ShowError(std::string_view message) = 0;
  // A notice that needs no answer: files of the site a compile passed over.
  virtual void ShowWarning(std::string_view text) = 0;

  // The shared open and save dialogs; none when cancelled.
  virtual std::optional<std::string> ChooseOpenFile(const FileDialogOptions& options) = 0;
  virtual std::optional<std::string> ChooseSaveFile(const FileDialogOptions& options) = 0;
  // The folder browser with its prompt; none when cancelled.
  virtual std::optional<std::string> ChooseFolder(std::string_view prompt) = 0;

  // A modal input box with `caption`, the line `prompt` and one field that
  // starts with `current`: the field's text on OK (which may be empty), none
  // on Cancel. AskPassword masks the field's characters.
  virtual std::optional<std::string> AskText(std::string_view caption, std::string_view prompt,
                                             std::string_view current) = 0;
  virtual std::optional<std::string> AskPassword(std::string_view caption, std::string_view prompt,
                                                 std::string_view current) = 0;
};

}  // namespace quorvex::ui
