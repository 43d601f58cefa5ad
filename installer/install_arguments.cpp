#include "installer/install_arguments.h"

namespace quorvex::setup {

std::variant<InstallArguments, std::string> ParseInstallArguments(
    const std::vector<std::string>& arguments) {
  InstallArguments parsed;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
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
  if (parsed.help || parsed.version) return parsed;
  if (!parsed.install) return std::string("nothing to do: give --install");
  return parsed;
}

std::string InstallUsage(const std::string& program) {
  return "usage: " + program +
         " --install [--yes] [--dest DIR] [--accept-licence] [--password-file FILE]\n"
         "Installs the program this package holds: into DIR (else the package's\n"
         "destination) in a folder of its own, with its icon, a launcher in the\n"
         "applications menu and an uninstaller (\"uninstall\") in the folder.\n"
         "Without --yes it asks on the terminal what the options would tell.\n"
         "  --dest DIR            install into DIR instead of the package's destination\n"
         "  --accept-licence      accept the licence the package shows\n"
         "  --password-file FILE  the installation password: the first line of FILE\n"
         "  --help, --version\n";
}

}  // namespace quorvex::setup
