#include "app/deferred_start.h"

#include "app/command_line.h"

namespace quorvex {

void HandleDeferredStart(const std::vector<std::string>& arguments, RunState& state,
                         StartActions& actions) {
  switch (ClassifyArguments(arguments)) {
    case StartCommand::kReopenLast:
      if (state.LastProject) {
        actions.Open(*state.LastProject);
        state.LastProject.reset();
      } else {
        actions.New();
      }
      break;
    case StartCommand::kOpenProject:
      actions.Open(LongPathForm(arguments[0]));
      break;
    case StartCommand::kBatch:
      state.BatchMode = true;
      for (size_t i = 1; i < arguments.size(); ++i) {
        if (!HasProjectExtension(arguments[i])) continue;
        actions.Open(LongPathForm(arguments[i]));
        actions.Compile();
      }
      actions.PostClose();
      break;
    case StartCommand::kNothing:
      break;
  }
}

}  // namespace quorvex
