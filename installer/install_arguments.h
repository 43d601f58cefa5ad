#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

// The installer's command line.
namespace quorvex::setup {

struct InstallArguments {
  bool help = false;
  bool version = false;
  bool install = false;             // --install
  bool yes = false;                 // --yes: no questions, else asked on a terminal
  bool accept_licence = false;      // --accept-licence
  bool no_browser = false;          // --no-browser: the wizard's address printed, no browser
  std::optional<std::string> dest;  // --dest DIR
  std::optional<std::string> password_file;  // --password-file F
};

// The arguments after the program's name; a text (the usage error) when they
// cannot be read. Without --install the installer is the wizard in the
// browser, which takes only --no-browser.
std::variant<InstallArguments, std::string> ParseInstallArguments(
    const std::vector<std::string>& arguments);

// The usage text of the program `program`.
std::string InstallUsage(const std::string& program);

}  // namespace quorvex::setup
