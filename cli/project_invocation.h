#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/arguments.h"
#include "project/project_files.h"
#include "project/project_model.h"

namespace quorvex {

// One run of a project command: its parsed words, its streams, and a project
// model with its files in a working directory of this run. A command returns
// when its work succeeded and throws otherwise: UsageError for a wrong command
// line, another std::exception (message on one line) when the work failed.
struct ProjectInvocation {
  const Arguments& arguments;
  std::istream& in;
  std::ostream& out;
  ProjectModel& model;
  ProjectFiles& files;

  // The first operand, PROJECT.qvx.
  const std::string& Project() const { return arguments.Operands().front(); }
  // Opens PROJECT.qvx, which must be an existing file (the project files
  // would take a missing one for a new project).
  void OpenProject() const;
  void SaveProject() const { files.Save(Project()); }
  // Throws when the protected pages and their passwords do not pair up, as
  // in a damaged file: the page lists must not be changed then.
  void CheckProtectedPages() const;
  // The password in the first line of --password-file, which must not be
  // empty; without that option, asked for twice, not shown, when `in` is
  // standard input and a terminal (throws when the two differ, and the first
  // may be empty), else the first line of `in`, which may be empty. Line ends
  // are dropped. Throws when a password that is not empty breaks the rule for
  // stored passwords (project/password_rules.h).
  std::string ReadPassword() const;
};

// `path` as the project keeps paths: a relative one taken from the current
// directory, "." and ".." parts and repeated "/" resolved on the text alone.
// "" stays "".
std::string AbsolutePath(const std::string& path);

// True when `text` can be a line of the project's lists: no line break, no
// NUL byte.
bool IsOneLine(std::string_view text);

// The commands, one file each (project_<command>.cpp).
void RunProjectNew(const ProjectInvocation& call);
void RunProjectShow(const ProjectInvocation& call);
void RunProjectSet(const ProjectInvocation& call);
void RunProjectProtect(const ProjectInvocation& call);
void RunProjectUnprotect(const ProjectInvocation& call);
void RunProjectSitePassword(const ProjectInvocation& call);
void RunProjectInstallPassword(const ProjectInvocation& call);
void RunProjectIcon(const ProjectInvocation& call);

}  // namespace quorvex
