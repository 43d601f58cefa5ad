#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/message_box.h"
#include "project/project_port.h"

namespace quorvex {

// What the user chose in the message that ends a successful compile.
enum class CompletedAnswer {
  kClose,       // nothing more
  kTestSite,    // start the program
  kOpenFolder,  // show the folder that holds what was written
};

// What a compile needs from a front end: its questions, the save dialog, the
// compile page (step label, file label, two gauges), the window's commands and
// the message pump. The window answers with dialogs and widgets; quorvexc
// answers from its options and never waits; tests script the answers. The
// window steps default to doing nothing.
class CompilePort {
 public:
  virtual ~CompilePort() = default;

  // An error or information box; returns the button chosen.
  virtual MessageAnswer Ask(MessageKind kind, std::string_view caption, std::string_view text,
                            MessageButtons buttons) = 0;
  // The warning box with the buttons Yes and Cancel that asks before an
  // existing output is replaced; true for Yes.
  virtual bool AskOverwrite(std::string_view text) = 0;
  // The confirmation box with the buttons Cancel and Abort, in that order,
  // that the Abort button shows; Cancel is its default and Escape button, so
  // that neither Enter nor Escape throws a compile away. True for Abort.
  virtual bool AskAbort(std::string_view text) = 0;
  // The information box that ends a successful compile with a user watching:
  // `text` names what was written; it offers to test the site (when
  // `can_test`) and to open the folder that holds it.
  virtual CompletedAnswer AskCompleted(std::string_view text, bool can_test) = 0;
  // The same text at the end of a compile without a user watching (batch
  // mode), for the log.
  virtual void ReportCompleted(std::string_view /*text*/) {}
  // The save dialog for an output path; none when it is cancelled.
  virtual std::optional<std::string> ChooseSaveFile(const FileDialogOptions& options) = 0;

  // A file or folder of the site that the compile does not add, with the
  // reason: told before anything is written, and for a file that disappears
  // before it is added.
  virtual void ReportPassedOver(std::string_view /*path*/, std::string_view /*reason*/) {}
  // Something the compile goes on despite, which the author will want to
  // mend (a start page that is not a file of the site): told before anything
  // is written, in a sentence.
  virtual void ReportWarning(std::string_view /*text*/) {}

  // Processes pending window messages; a click on Abort is handled in here.
  virtual void Pump() {}

  // The compile page: ActionLbl, FileLbl, FileProgress and TotalProgress.
  virtual void ShowAction(std::string_view /*text*/) {}
  virtual void ShowFile(std::string_view /*text*/) {}
  virtual void ShowFileProgress(int /*percent*/) {}
  virtual void ShowTotalProgress(int /*percent*/) {}

  // Window steps of a compile, in the order they come.
  virtual void StopPageTransition() {}
  // Disables the preferences button.
  virtual void DisablePreferences() {}
  // Shows the compile page without a transition and puts the inert image of
  // the compile button in the button's place.
  virtual void ShowCompilePage() {}
  // Disables Open, New, Save, Save As, Exit and the close image.
  virtual void DisableCommands() {}
  // The outputs are in place: the total gauge is full and the Abort button
  // becomes the way back to the page the compile started from.
  virtual void ShowCompleted() {}
  // The model's CompileDateLbl changed.
  virtual void ShowCompileDate() {}
  // Starts the compiled output, showing its window without activating it.
  virtual void OpenOutput(const std::string& /*path*/) {}
  // Shows the folder `path` in the file manager.
  virtual void OpenFolder(const std::string& /*path*/) {}
  // Undoes the window steps above: the compile button back, the preferences
  // button and the commands enabled; the page the compile started from shown
  // again (with its transition unless in batch mode), unless ShowCompleted
  // came first, which leaves the compile page to its way back.
  virtual void EndCompile() {}
};

}  // namespace quorvex
