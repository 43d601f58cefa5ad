#include "app/deferred_start.h"

#include <filesystem>
#include <system_error>

#include "app/command_line.h"

namespace quorvex {
namespace {

// A project named on the command line, whole: the path is remembered for the
// next start, which may run in another folder.
std::string ProjectPath(const std::string& argument) {
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(argument, error);
  return LongPathForm(error ? argument : whole.lexically_normal().string());
}

}  // namespace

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
      actions.Open(ProjectPath(arguments[0]));
      break;
    case StartCommand::kBatch:
      state.BatchMode = true;
      for (size_t i = 1; i < arguments.size(); ++i) {
        if (!HasProjectExtension(arguments[i])) continue;
        actions.Open(ProjectPath(arguments[i]));
        actions.Compile();
      }
      actions.PostClose();
      break;
    case StartCommand::kNothing:
      break;
  }
}

}  // namespace quorvex
