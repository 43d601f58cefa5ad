// quorvexc new: a new project file.
#include <optional>
#include <stdexcept>

#include "cli/project_invocation.h"
#include "platform/file_system.h"

namespace quorvex {
namespace {

// The value of a field's option, checked before any work; none when the
// option is not given.
std::optional<std::string> FieldOption(const Arguments& arguments, std::string_view name) {
  std::optional<std::string> value = arguments.Value(name);
  if (value && !IsOneLine(*value)) {
    throw UsageError("the value of --" + std::string(name) + " is not one line");
  }
  return value;
}

}  // namespace

void RunProjectNew(const ProjectInvocation& call) {
  const std::optional<std::string> web_dir = FieldOption(call.arguments, "web-dir");
  const std::optional<std::string> start_page = FieldOption(call.arguments, "start-page");
  const std::optional<std::string> title = FieldOption(call.arguments, "title");
  const std::optional<std::string> output = FieldOption(call.arguments, "output");
  const std::string& project = call.Project();
  if (StatPath(project) || IsSymbolicLink(project)) {
    throw std::runtime_error("Cannot create " + project + ": it exists already");
  }

  call.files.New();
  ProjectFields& fields = call.model.Fields;
  if (web_dir) fields.web_dir = AbsolutePath(*web_dir);
  if (start_page) fields.start_page = AbsolutePath(*start_page);
  if (title) fields.title = *title;
  if (output) fields.output_file = AbsolutePath(*output);
  call.SaveProject();
}

}  // namespace quorvex
