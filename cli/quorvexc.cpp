/*
 * Routes a command line by its first word: help and version are answered here, while the zip,
 * compile and project commands get the streams and return the exit status themselves. A word that
 * none of them claims becomes a one-line error and the usage status. Help that was asked for goes
 * to the output stream, but help shown for an empty command line goes to the error stream.
 */
#include "cli/quorvexc.h"

#include <span>

#include "cli/compile_command.h"
#include "cli/project_commands.h"
#include "cli/terminal_text.h"
#include "cli/version.h"
#include "cli/zip_commands.h"

namespace quorvex {
namespace {

constexpr const char* kUsageStart =
    "Usage: quorvexc [--help] [--version] COMMAND [ARGUMENTS]\n"
    "\n"
    "Quorvex turns a local web site into one self-contained program. quorvexc\n"
    "makes and edits projects, compiles them into programs and looks inside\n"
    "archives of the program's format, from a terminal or a script.\n"
    "\n"
    "Commands:\n";

constexpr const char* kUsageEnd =
    "Run 'quorvexc COMMAND --help', 'quorvexc zip --help' or\n"
    "'quorvexc zip COMMAND --help' for more.\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 when the work fails, 2 on a usage error.\n";

void WriteUsage(std::ostream& stream) {
  stream << kUsageStart;
  WriteProjectCommandList(stream);
  WriteCompileCommandLine(stream);
  WriteZipCommandList(stream);
  stream << kUsageEnd;
}

}  // namespace

int RunQuorvexc(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err, const ProgramFiles& files) {
  if (args.empty()) {
    WriteUsage(err);
    return kExitUsage;
  }
  const std::string& first = args.front();
  // Looks at the first word only, so in "compile --help" the option is left to the command.
  if (first == "--help" || first == "-h") {
    WriteUsage(out);
    return kExitOk;
  }
  if (first == "--version") {
    out << "quorvexc " << kVersion << "\n";
    return kExitOk;
  }
  // RunZip gets the words after "zip", while the other two runners get the whole list with the
  // command's name in front.
  if (first == "zip") return RunZip(std::span(args).subspan(1), in, out, err);
  if (first == "compile") return RunCompileCommand(args, in, out, err, files);
  if (IsProjectCommand(first)) return RunProjectCommand(args, in, out, err, files);
  // Reached only when no known word matched; the dash decides just the wording of the message.
  if (first.starts_with("-")) {
    err << "quorvexc: unknown option '" << MessageLine(first) << "' (see quorvexc --help)\n";
  } else {
    err << "quorvexc: unknown command '" << MessageLine(first) << "' (see quorvexc --help)\n";
  }
  return kExitUsage;
}

}  // namespace quorvex
