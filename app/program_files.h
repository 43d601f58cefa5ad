#pragma once

#include <string>

#include "project/project_files.h"

namespace quorvex {

// The files that come with the GUI program `quorvex`, and where a run finds
// them. Two layouts:
// - a build tree, where the support archive lies beside the program: the
//   support archive (the program's path with ".dll"), the manual Manual.html
//   and the defaults file (the program's path with ".def") all lie beside it;
// - an installed layout, <prefix>/bin/quorvex with its data in
//   <prefix>/share/quorvex/ (InstalledDataDirectory): the support archive,
//   the manual and the shipped defaults file lie there, and the user's own
//   defaults file in the user's configuration directory. Save As Default
//   writes the user's own (nobody can write /usr/share), and new projects
//   start from it once it exists.
struct ProgramFiles {
  std::string support_archive;
  std::string manual;
  ProgramPlaces places;  // the defaults files and where Save As starts

  bool operator==(const ProgramFiles&) const = default;
};

// The files of the GUI program at `gui_program_path` (quorvexc names the
// quorvex beside itself, which need not exist). The layout is the installed
// one when the support archive is not beside the program but lies in the
// installed data directory; otherwise it is the build tree, whose files are
// all looked for beside the program. `user_config_dir` is the user's
// configuration directory for the program, ending with "/"
// (UserConfigDirectory()). Only existence is checked: nothing is read.
ProgramFiles FindProgramFiles(const std::string& gui_program_path,
                              const std::string& user_config_dir);

// Where an installed program in `program_dir` (ending with "/") finds its
// data: <prefix>/share/quorvex/ for <prefix>/bin/ (the relation of the
// installation directories that the build was configured with), ending with
// "/".
std::string InstalledDataDirectory(const std::string& program_dir);

// The user's configuration directory for the program: $XDG_CONFIG_HOME/quorvex/,
// or ~/.config/quorvex/ when XDG_CONFIG_HOME is unset or not an absolute path;
// ending with "/".
std::string UserConfigDirectory();

// The path of the running program, links resolved, from /proc/self/exe;
// `argv0` when that cannot be read.
std::string RunningProgramPath(const std::string& argv0);

}  // namespace quorvex
