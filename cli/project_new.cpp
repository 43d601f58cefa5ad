// quorvexc new: a new project file.
#include <optional>
#include <stdexcept>

#include "cli/page_title.h"
#include "cli/project_invocation.h"
#include "cli/shell_word.h"
#include "cli/site_checks.h"
#include "platform/file_system.h"
#include "platform/shown_text.h"
#include "project/setting_keys.h"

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

// What the user does next with the new project: fill in the fields that a
// compile needs, or compile it.
std::string NextStep(const std::string& project, const ProjectFields& fields) {
  std::string missing;
  if (fields.web_dir.empty()) missing += " " + std::string(kWebDir) + "=DIR";
  if (fields.start_page.empty()) missing += " " + std::string(kStartPage) + "=FILE";
  if (fields.output_file.empty()) missing += " " + std::string(kWebExFile) + "=PATH";
  if (missing.empty()) return "quorvexc compile " + ShellWord(project);
  return "quorvexc set " + ShellWord(project) + missing;
}

// Throws when the web directory or the start page given is not there, or the
// page lies outside the directory.
void CheckSite(const std::optional<std::string>& web_dir,
               const std::optional<std::string>& start_page) {
  std::optional<std::string> problem;
  if (web_dir) problem = WebDirectoryProblem(AbsolutePath(*web_dir));
  if (!problem && start_page) {
    problem = StartPageProblem(web_dir ? AbsolutePath(*web_dir) : "", AbsolutePath(*start_page));
  }
  if (problem) throw std::runtime_error(*problem);
}

// The page a web directory opens on when no start page is given: its
// index.html, when that is a file that lies inside it.
std::optional<std::string> IndexPage(const std::optional<std::string>& web_dir) {
  if (!web_dir) return std::nullopt;
  const std::string directory = AbsolutePath(*web_dir);
  const std::string index = directory + "/index.html";
  if (StartPageProblem(directory, index)) return std::nullopt;
  return index;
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
  CheckSite(web_dir, start_page);

  call.files.New();
  ProjectFields& fields = call.model.Fields;
  if (web_dir) fields.web_dir = AbsolutePath(*web_dir);
  const std::optional<std::string> index_page = start_page ? std::nullopt : IndexPage(web_dir);
  if (start_page) fields.start_page = AbsolutePath(*start_page);
  if (index_page) fields.start_page = *index_page;
  if (title) fields.title = *title;
  if (!title && !fields.start_page.empty()) fields.title = PageFileTitle(fields.start_page);
  if (output) fields.output_file = AbsolutePath(*output);
  call.SaveProject();
  if (index_page) call.out << "Start page: " << ShownText(*index_page) << " (found)\n";
  if (!title && !fields.title.empty()) {
    call.out << "Title: " << ShownText(fields.title) << " (from the start page)\n";
  }
  call.out << "Created " << ShownText(project) << ". Next: " << NextStep(project, fields) << "\n";
}

}  // namespace quorvex
