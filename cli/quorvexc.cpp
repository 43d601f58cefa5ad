#include "cli/quorvexc.h"

#include "cli/version.h"

namespace quorvex {
namespace {

constexpr const char* kUsage =
    "Usage: quorvexc [--help] [--version] COMMAND [ARGUMENTS]\n"
    "\n"
    "Quorvex turns a local web site into one self-contained program. quorvexc\n"
    "does without a display what the Quorvex window does: it makes and edits\n"
    "projects, compiles them, and looks inside archives of the program's format.\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 when the work fails, 2 on a usage error.\n";

}  // namespace

int RunQuorvexc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kUsage;
    return kExitUsage;
  }
  const std::string& first = args.front();
  if (first == "--help" || first == "-h") {
    out << kUsage;
    return kExitOk;
  }
  if (first == "--version") {
    out << "quorvexc " << kVersion << "\n";
    return kExitOk;
  }
  if (first.starts_with("-")) {
    err << "quorvexc: unknown option '" << first << "' (see quorvexc --help)\n";
  } else {
    err << "quorvexc: unknown command '" << first << "' (see quorvexc --help)\n";
  }
  return kExitUsage;
}

}  // namespace quorvex
