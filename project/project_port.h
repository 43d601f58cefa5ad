#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/message_box.h"

namespace quorvex {

// A file chooser's settings for one use: its title and filter ("Name|*.ext|..."),
// always set, and what the use sets besides: the extension added to a name
// typed without one, where it starts, the name it proposes. What a use leaves
// unset (none) carries over from the previous use of the same dialog. Only
// existing files may be chosen when `must_exist` is set.
struct FileDialogOptions {
  std::string title;
  std::string filter;
  std::optional<std::string> default_extension;
  std::optional<std::string> initial_directory;
  std::optional<std::string> file_name;
  bool must_exist = false;
};

// What the project operations need from a front end. The window answers with
// dialogs and redraws; the command line and the tests answer from their
// settings and may ignore the window steps, which default to doing nothing.
class ProjectPort {
 public:
  virtual ~ProjectPort() = default;

  // A message box; returns the button chosen.
  virtual MessageAnswer Ask(MessageKind kind, std::string_view caption, std::string_view text,
                            MessageButtons buttons) = 0;
  // A file chooser; none when the user cancels.
  virtual std::optional<std::string> ChooseSaveFile(const FileDialogOptions& options) = 0;
  virtual std::optional<std::string> ChooseOpenFile(const FileDialogOptions& options) = 0;

  // Window steps of opening, starting and saving projects.
  virtual void StopPageTransition() {}
  virtual void ShowProjectPage() {}
  // Empties the password page's list of remembered passwords, its items and
  // its text.
  virtual void ResetPasswordPage() {}
  virtual void ShowCompileButton() {}
  // Open and New leave the preferences pages when they are open (the
  // unsaved-changes question has settled their edits): the project page
  // shows, with the buttons the project page has.
  virtual void LeavePreferences() {}
  // Empties the installer page's file and directory fields and selects the
  // first destination.
  virtual void ResetInstallerPage() {}
  virtual void StopPreview() {}
  // The preview plays the model's PreviewFile again.
  virtual void StartPreview() {}
  // The project's name, modified mark, fields or compile date changed.
  virtual void ProjectChanged() {}
  // Edits that the front end holds and has not applied to the model yet (the
  // preferences pages before their OK) count as unsaved changes.
  virtual bool HoldsUnappliedEdits() { return false; }
  // Applies those edits to the model as their OK buttons would; false when a
  // page refused a value (it has told the user why) and nothing may go on.
  virtual bool ApplyEdits() { return true; }
};

}  // namespace quorvex
