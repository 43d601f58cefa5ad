// quorvexc set: settings of a project.
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "archive/ascii.h"
#include "cli/project_invocation.h"
#include "cli/setting_values.h"
#include "cli/site_checks.h"
#include "platform/file_system.h"
#include "platform/shown_text.h"
#include "project/setting_keys.h"
#include "project/setting_kinds.h"

namespace quorvex {
namespace {

// A key that is one of the project's fields rather than a line of PrefsList
// (saving writes the fields over those lines).
struct FieldKey {
  std::string_view name;
  std::string ProjectFields::*field;
};

constexpr FieldKey kFieldKeys[] = {
    {kWebDir, &ProjectFields::web_dir},
    {kStartPage, &ProjectFields::start_page},
    {kTitle, &ProjectFields::title},
    {kWebExFile, &ProjectFields::output_file},
};

const FieldKey* FindFieldKey(std::string_view name) {
  for (const FieldKey& key : kFieldKeys) {
    if (AsciiEqualIgnoreCase(key.name, name)) return &key;
  }
  return nullptr;
}

bool IsPath(SettingKind kind) {
  return kind == SettingKind::kDirectory || kind == SettingKind::kPage ||
         kind == SettingKind::kFile || kind == SettingKind::kOutputPath;
}

struct Assignment {
  std::string key;  // a known key in its own spelling, whatever case was typed
  std::string value;
  std::optional<SettingKey> known;  // none for a key set with --force
};

// "KEY=VALUE", checked for its form; a relative path given to a key that
// takes a path is resolved. Never repeats a password's value in a message.
Assignment ParseAssignment(const std::string& word, bool force) {
  const size_t equals = word.find('=');
  if (equals == std::string::npos) throw UsageError("'" + word + "' is not KEY=VALUE");
  Assignment assignment{word.substr(0, equals), word.substr(equals + 1), std::nullopt};
  const std::string& key = assignment.key;
  if (key.empty()) throw UsageError("missing KEY in '" + word + "'");
  if (AsciiEqualIgnoreCase(key, kWebPassword)) {
    throw UsageError(key + " is a password: set it with 'quorvexc site-password'");
  }
  if (AsciiEqualIgnoreCase(key, kInstPasswordStr)) {
    throw UsageError(key + " is a password: set it with 'quorvexc install-password'");
  }
  if (!IsOneLine(key)) throw UsageError("a KEY is not one line");
  if (!IsOneLine(assignment.value)) throw UsageError("the value of " + key + " is not one line");
  assignment.known = FindSettingKey(key);
  if (!assignment.known) {
    if (!force) throw UsageError(UnknownKeyMessage(key));
    return assignment;
  }
  if (const auto problem = ValueFormProblem(*assignment.known, assignment.value)) {
    throw UsageError(*problem);
  }
  assignment.key = assignment.known->name;
  if (IsPath(assignment.known->kind)) assignment.value = AbsolutePath(assignment.value);
  return assignment;
}

// Throws when a path that the assignments name is not there: the web
// directory, the licence text, and the start page, which must lie inside the
// web directory the project has once the assignments are made.
void CheckPaths(const std::vector<Assignment>& assignments, const ProjectFields& fields) {
  bool site_changed = false;
  for (const Assignment& assignment : assignments) {
    if (!assignment.known || assignment.value.empty()) continue;
    std::optional<std::string> problem;
    switch (assignment.known->kind) {
      case SettingKind::kDirectory:
        problem = WebDirectoryProblem(assignment.value);
        site_changed = true;
        break;
      case SettingKind::kPage:
        site_changed = true;
        break;
      case SettingKind::kFile:
        problem = ExistingFileProblem("The licence text", assignment.value);
        break;
      default:
        break;
    }
    if (problem) throw std::runtime_error(*problem);
  }
  if (site_changed && !fields.start_page.empty()) {
    if (const auto problem = StartPageProblem(fields.web_dir, fields.start_page)) {
      throw std::runtime_error(*problem);
    }
  }
}

// The project file keeps its own copy of the licence text: a LicencePath given
// is copied to the place in the working directory that saving stores, and
// the key names that copy, as the licence editor leaves it. A LicencePath
// removed takes the copy with it, and saving then drops it from the file.
void TakeLicence(const ProjectInvocation& call, const std::vector<Assignment>& assignments) {
  for (const Assignment& assignment : assignments) {
    if (!assignment.known || assignment.known->kind != SettingKind::kFile) continue;
    const std::string copy = call.files.WorkDir() + kLicenceEntry;
    if (assignment.value.empty()) {
      RemoveFile(copy);
      continue;
    }
    std::filesystem::copy_file(assignment.value, copy,
                               std::filesystem::copy_options::overwrite_existing);
    call.model.PrefsList.SetValue(kLicencePath, copy);
  }
}

// The one line that tells what the assignments changed, e.g. "Set AllowFind=1
// and Title=Our Site, removed Days, in p.qvx". A path shows resolved; the
// licence text as the file it was taken from.
std::string Confirmation(const std::vector<Assignment>& assignments, const std::string& project) {
  std::vector<std::string> set, removed;
  for (size_t i = 0; i < assignments.size(); ++i) {
    const Assignment& assignment = assignments[i];
    // A key given again tells its last value only.
    const auto again = [&](const Assignment& later) {
      return AsciiEqualIgnoreCase(later.key, assignment.key);
    };
    if (std::any_of(assignments.begin() + static_cast<std::ptrdiff_t>(i) + 1, assignments.end(),
                    again)) {
      continue;
    }
    if (assignment.value.empty()) {
      removed.push_back(assignment.key);
    } else {
      set.push_back(assignment.key + "=" + assignment.value);
    }
  }
  const auto listed = [](const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
      text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return text;
  };
  std::string line;
  if (!set.empty()) line = "Set " + listed(set);
  if (!removed.empty()) line += (line.empty() ? "Removed " : ", removed ") + listed(removed);
  if (!set.empty() && !removed.empty()) line += ",";
  return ShownText(line + " in " + project);
}

}  // namespace

void RunProjectSet(const ProjectInvocation& call) {
  const std::vector<std::string>& operands = call.arguments.Operands();
  const bool force = call.arguments.Has("force");
  std::vector<Assignment> assignments;
  for (size_t i = 1; i < operands.size(); ++i) {
    assignments.push_back(ParseAssignment(operands[i], force));
  }

  call.OpenProject();
  for (const Assignment& assignment : assignments) {
    if (const FieldKey* field = FindFieldKey(assignment.key)) {
      call.model.Fields.*(field->field) = assignment.value;
    } else {
      call.model.PrefsList.SetValue(assignment.key, assignment.value);
    }
  }
  CheckPaths(assignments, call.model.Fields);
  TakeLicence(call, assignments);
  call.SaveProject();
  call.out << Confirmation(assignments, call.Project()) << "\n";
}

}  // namespace quorvex
