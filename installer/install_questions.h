#pragma once

#include <optional>
#include <string>

#include "installer/install_places.h"
#include "installer/installation.h"
#include "installer/package_reader.h"

// The installation as questions to the person at a terminal.
namespace quorvex::setup {

// Where the questions go and the answers come from.
class InstallQuestions {
 public:
  virtual ~InstallQuestions() = default;
  // Shows `text` (which ends with its own line break).
  virtual void Tell(const std::string& text) = 0;
  // Shows `question` and returns the answer line; none when input ended.
  virtual std::optional<std::string> Ask(const std::string& question) = 0;
  // Likewise, without showing what is typed.
  virtual std::optional<std::string> AskSecret(const std::string& question) = 0;
};

// Questions on the terminal of standard input and output.
class TerminalQuestions final : public InstallQuestions {
 public:
  void Tell(const std::string& text) override;
  std::optional<std::string> Ask(const std::string& question) override;
  std::optional<std::string> AskSecret(const std::string& question) override;
};

// Asks what the command line left open in `request`: the acceptance of the
// licence after showing it, the installation password, and the folder to
// install into (an empty answer keeps the package's). Throws InstallError
// when the licence is not accepted or the answers end.
void AskInstallRequest(PackageReader& package, InstallQuestions& questions,
                       const InstallEnvironment& env, InstallRequest& request);

// The details a person gives about themselves.
struct UserDetails {
  std::string name;
  std::string organisation;
  std::string email;
};

// A mailto: link to `address` whose subject names `title` and whose body
// carries `details`, every part percent-encoded.
std::string UserDetailsMailto(const std::string& address, const std::string& title,
                              const UserDetails& details);

// With UserDetails "1" in the package's settings: asks the details and
// tells the link that sends them to MailAddr. Does nothing otherwise.
void AskUserDetails(const SettingsList& settings, InstallQuestions& questions);

}  // namespace quorvex::setup
