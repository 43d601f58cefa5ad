#pragma once

#include <string>
#include <string_view>

#include "app/placement_file.h"
#include "app/support_archive.h"
#include "project/project_port.h"

namespace quorvex {

// What the main window's core needs from its front end: the project
// operations' questions and window steps, the support archive's pictures and
// preview, and the steps of start-up, close and destruction below. The window
// answers with Qt; tests answer from a script and record what was asked.
class MainPort : public ProjectPort, public SupportPort {
 public:
  // One message box for both bases.
  MessageAnswer Ask(MessageKind kind, std::string_view caption, std::string_view text,
                    MessageButtons buttons) override = 0;

  // The application's standard error box, for an error that ends a step.
  virtual void ShowError(std::string_view message) = 0;
  // The manual beside the program exists: the help button opens it.
  virtual void SetHelpFile(const std::string& /*path*/) {}

  // The screen's resolution now, in pixels per inch.
  virtual int ScreenPixelsPerInch() = 0;
  // Moves the window to the stored position (NormPos, and MinMaxPos where
  // present) instead of centring it; the show state is not restored.
  virtual void RestoreWindowPosition(const StoredPlacement& /*placement*/) {}
  // The window's placement now, for the placement file.
  virtual WindowPlacement CurrentPlacement() = 0;

  // Shows the project page with the page transition.
  virtual void AnimateProjectPage() {}
  // Queues the deferred start: the front end calls MainWindowCore::
  // DeferredStart() once the message loop runs and the window is on screen.
  virtual void PostDeferredStart() = 0;
  // Runs the compile exactly as the compile button does; its errors propagate.
  virtual void Compile() = 0;
  // Queues the close request that ends a batch.
  virtual void PostClose() = 0;
  // Stops the preview and detaches it from its file, so that no file in the
  // working directory stays open.
  virtual void ReleasePreview() {}
};

}  // namespace quorvex
