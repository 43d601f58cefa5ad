#pragma once

#include <string>
#include <vector>

#include "app/run_state.h"

namespace quorvex {

// The operations the deferred start runs; their errors propagate.
class StartActions {
 public:
  virtual ~StartActions() = default;
  // Opens a project file; an empty or missing path starts a new project.
  virtual void Open(const std::string& path) = 0;
  virtual void New() = 0;
  // Compiles the open project as the compile button does.
  virtual void Compile() = 0;
  // Queues the close request of the main window.
  virtual void PostClose() = 0;
};

// Runs once, when the message loop first reaches the deferred start, with
// the words after the program's own path:
// - none: reopens LastProject (then clears it), or starts a new project when
//   there is none;
// - one with the project extension: opens its long form, made absolute;
// - "/COMPILE", "-COMPILE" or "-C" (any letter case) and more: sets BatchMode, opens and
//   compiles every further argument with the project extension in order
//   (others are skipped without a message), then posts the close;
// - anything else: does nothing.
// An error ends the handler where it happens: the remaining arguments are not
// processed and no close is posted.
void HandleDeferredStart(const std::vector<std::string>& arguments, RunState& state,
                         StartActions& actions);

}  // namespace quorvex
