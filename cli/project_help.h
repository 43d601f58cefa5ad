#pragma once

#include <ostream>
#include <string_view>

namespace quorvex {

// What "--help" tells about a project command. Texts are lines ending with
// "\n".
struct ProjectCommandHelp {
  std::string_view name;
  std::string_view synopsis;     // operands and options
  std::string_view summary;      // a few words for command lists, no line end
  std::string_view description;  // what it does
  // The command's own options besides --password-file and --help.
  std::string_view options = {};
  bool reads_password = false;  // from --password-file or standard input
};

extern const ProjectCommandHelp kNewHelp;
extern const ProjectCommandHelp kShowHelp;
extern const ProjectCommandHelp kSetHelp;
extern const ProjectCommandHelp kProtectHelp;
extern const ProjectCommandHelp kUnprotectHelp;
extern const ProjectCommandHelp kSitePasswordHelp;
extern const ProjectCommandHelp kInstallPasswordHelp;
extern const ProjectCommandHelp kIconHelp;

// "quorvexc COMMAND --help".
void WriteProjectCommandHelp(const ProjectCommandHelp& command, std::ostream& out);

}  // namespace quorvex
