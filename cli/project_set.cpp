// quorvexc set: settings of a project.
#include <vector>

#include "archive/ascii.h"
#include "cli/project_invocation.h"
#include "project/setting_keys.h"

namespace quorvex {
namespace {

// A key that is one of the project's fields rather than a line of PrefsList
// (saving writes the fields over those lines).
struct FieldKey {
  std::string_view name;
  std::string ProjectFields::*field;
  bool is_path;
};

constexpr FieldKey kFieldKeys[] = {
    {kWebDir, &ProjectFields::web_dir, true},
    {kStartPage, &ProjectFields::start_page, true},
    {kTitle, &ProjectFields::title, false},
    {kWebExFile, &ProjectFields::output_file, true},
};

const FieldKey* FindFieldKey(std::string_view name) {
  for (const FieldKey& key : kFieldKeys) {
    if (AsciiEqualIgnoreCase(key.name, name)) return &key;
  }
  return nullptr;
}

struct Assignment {
  std::string key;
  std::string value;
};

// "KEY=VALUE", checked; a relative path given to a path field is resolved.
// Never repeats a password's value in a message.
Assignment ParseAssignment(const std::string& word) {
  const size_t equals = word.find('=');
  if (equals == std::string::npos) throw UsageError("'" + word + "' is not KEY=VALUE");
  Assignment assignment{word.substr(0, equals), word.substr(equals + 1)};
  const std::string& key = assignment.key;
  if (key.empty()) throw UsageError("missing KEY in '" + word + "'");
  if (AsciiEqualIgnoreCase(key, kWebPassword)) {
    throw UsageError(key + " is a password: set it with 'quorvexc site-password'");
  }
  if (AsciiEqualIgnoreCase(key, kInstPasswordStr)) {
    throw UsageError(key + " is a password, which is never taken from the command line");
  }
  if (!IsOneLine(key)) throw UsageError("a KEY is not one line");
  if (!IsOneLine(assignment.value)) throw UsageError("the value of " + key + " is not one line");
  const FieldKey* field = FindFieldKey(key);
  if (field != nullptr && field->is_path) assignment.value = AbsolutePath(assignment.value);
  return assignment;
}

}  // namespace

void RunProjectSet(const ProjectInvocation& call) {
  const std::vector<std::string>& operands = call.arguments.Operands();
  std::vector<Assignment> assignments;
  for (size_t i = 1; i < operands.size(); ++i) assignments.push_back(ParseAssignment(operands[i]));

  call.OpenProject();
  for (const Assignment& assignment : assignments) {
    if (const FieldKey* field = FindFieldKey(assignment.key)) {
      call.model.Fields.*(field->field) = assignment.value;
    } else {
      call.model.PrefsList.SetValue(assignment.key, assignment.value);
    }
  }
  call.SaveProject();
}

}  // namespace quorvex
