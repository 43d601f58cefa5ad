/*
 * Turns the command line into an InstallArguments or a usage error, and holds the usage text.
 * Parsing has two stages: a loop reads the arguments one by one and stops at the first it cannot
 * take, then the finished set is checked for options that do not go together. The second stage
 * comes last so that the order of the options does not matter.
 */
#include "installer/install_arguments.h"

namespace quorvex::setup {

std::variant<InstallArguments, std::string> ParseInstallArguments(
    const std::vector<std::string>& arguments) {
  InstallArguments parsed;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Takes the next argument as the option's value and moves `i` past it, so the loop does not
    // read it as an option. For "--dest /opt/x", `i` ends on "/opt/x". A missing or empty value
    // gives the error text and leaves `i` alone. An option given twice keeps its last value.
    const auto value = [&](std::optional<std::string>& into) -> std::optional<std::string> {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        return argument + " needs a value";
      }
      into = arguments[++i];
      return std::nullopt;
    };
    std::optional<std::string> problem;
    if (argument == "--help" || argument == "-h") {
      parsed.help = true;
    } else if (argument == "--version") {
      parsed.version = true;
    } else if (argument == "--install") {
      parsed.install = true;
    } else if (argument == "--yes") {
      parsed.yes = true;
    } else if (argument == "--no-browser") {
      parsed.no_browser = true;
    } else if (argument == "--accept-licence") {
      parsed.accept_licence = true;
    } else if (argument == "--dest") {
      problem = value(parsed.dest);
    } else if (argument == "--password-file") {
      problem = value(parsed.password_file);
    } else {
      problem = "unknown argument " + argument;
    }
    if (problem) return *problem;
  }
  // Help and version skip the checks on combinations, so "--help --yes" is accepted. An unknown
  // argument is still an error beside them, since the loop has already returned.
  if (parsed.help || parsed.version) return parsed;
  if (parsed.install && parsed.no_browser) {
    return std::string("--no-browser is for the installer in the browser, not for --install");
  }
  // These options answer questions that only the installation on the terminal asks.
  if (!parsed.install &&
      (parsed.yes || parsed.accept_licence || parsed.dest || parsed.password_file)) {
    return std::string("--yes, --dest, --accept-licence and --password-file need --install");
  }
  return parsed;
}

// The second line is indented by seven blanks, the width of "usage: ", so that both forms line up.
// A new option must be added here by hand as well as in the parser.
std::string InstallUsage(const std::string& program) {
  return "usage: " + program + " [--no-browser]\n       " + program +
         " --install [--yes] [--dest DIR] [--accept-licence] [--password-file FILE]\n"
         "Without --install the installer opens in the browser and asks there\n"
         "(--no-browser: it prints its address instead).\n"
         "Installs the program this package holds: into DIR (else the package's\n"
         "destination) in a folder of its own, with its icon, a launcher in the\n"
         "applications menu and an uninstaller (\"uninstall\") in the folder.\n"
         "Without --yes it asks on the terminal what the options would tell.\n"
         "  --dest DIR            install into DIR instead of the package's destination\n"
         "  --accept-licence      accept the licence the package shows\n"
         "  --password-file FILE  the installation password: the first line of FILE\n"
         "  --no-browser          print the installer's address instead of opening it\n"
         "  --help, --version\n";
}

}  // namespace quorvex::setup
