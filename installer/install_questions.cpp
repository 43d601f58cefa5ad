/*
 * Holds the conversation of an installation on the terminal. AskInstallRequest runs before the
 * installation and fills only what the request leaves open; AskUserDetails runs after it. Both
 * speak through InstallQuestions, which TerminalQuestions implements with standard input and
 * output. Input that ends stops the first with an InstallError, while the second goes on with
 * blanks.
 */
#include "installer/install_questions.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "archive/setup_package.h"
#include "installer/install_error.h"
#include "platform/file_system.h"
#include "viewer/percent_coding.h"

namespace quorvex::setup {
namespace {

constexpr const char* kNothingInstalled = "; nothing was installed";

// No answer means that the input ended; an empty line is an answer and passes through.
std::string Answer(const std::optional<std::string>& answer) {
  if (!answer) throw InstallError(std::string("the answers ended") + kNothingInstalled);
  return *answer;
}

// Anything else, an empty line included, counts as no, in line with the "[y/N]" of the prompt.
bool Yes(const std::string& answer) {
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES";
}

std::optional<std::string> ReadLine() {
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Echo of the terminal off while it lives.
class EchoOff {
 public:
  EchoOff() {
    // This fails when the input is not a terminal, such as a pipe. `active_` then stays false, and
    // the destructor has nothing to restore.
    if (::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
  }
  // A copy would restore the terminal a second time, perhaps while another object still wants the
  // echo off.
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  ~EchoOff() {
    if (active_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }

 private:
  termios saved_{};
  bool active_ = false;
};

}  // namespace

void TerminalQuestions::Tell(const std::string& text) { std::cout << text << std::flush; }

std::optional<std::string> TerminalQuestions::Ask(const std::string& question) {
  std::cout << question << std::flush;
  return ReadLine();
}

std::optional<std::string> TerminalQuestions::AskSecret(const std::string& question) {
  std::optional<std::string> answer;
  {
    // Off before the question shows, so that nothing typed after it echoes.
    const EchoOff quiet;
    std::cout << question << std::flush;
    answer = ReadLine();
  }
  // The Enter that ended the secret was not echoed, so the line break is written here.
  std::cout << "\n" << std::flush;
  return answer;
}

// The questions come in a fixed order: licence, password, folder. A refused licence therefore ends
// the installation before a password is asked for. What the request already holds is not asked
// again.
void AskInstallRequest(PackageReader& package, InstallQuestions& questions,
                       const InstallEnvironment& env, InstallRequest& request) {
  const SettingsList& settings = package.Settings();
  const std::string title = settings.Value(kTitleKey);
  questions.Tell("This installs " + (title.empty() ? std::string("a program") : title) + ".\n");

  if (settings.Flag(kLicenceKey) && !request.accept_licence) {
    std::string licence = package.Text(kLicenceEntry);
    if (!licence.empty() && licence.back() != '\n') licence += '\n';
    questions.Tell("\n" + licence + "\n");
    if (!Yes(Answer(questions.Ask("Do you accept the licence? [y/N] ")))) {
      throw InstallError(std::string("the licence was not accepted") + kNothingInstalled);
    }
    request.accept_licence = true;
  }
  if (settings.Flag(kEncryptedKey) && !request.password) {
    request.password = Answer(questions.AskSecret("Installation password: "));
  }
  if (!request.dest) {
    const std::string fallback =
        DefaultDestination(settings.Value(kDestDirKey), env, DirectoryOf(request.package_path));
    const std::string folder = Answer(questions.Ask("Install into [" + fallback + "]: "));
    // An empty answer leaves `dest` unset instead of storing the fallback shown in the prompt.
    if (!folder.empty()) request.dest = folder;
  }
}

// Each value is encoded by itself, while the "?", "&" and "=" between them are added as they are.
// Encoding the finished link instead would blur the fields with the text the user typed. The body
// separates its lines with "\r\n", as mail does.
std::string UserDetailsMailto(const std::string& address, const std::string& title,
                              const UserDetails& details) {
  const std::string body = "Name: " + details.name + "\r\nOrganisation: " + details.organisation +
                           "\r\nE-mail: " + details.email + "\r\n";
  return "mailto:" + viewer::PercentEncoded(address, "@") +
         "?subject=" + viewer::PercentEncoded("User details: " + title) +
         "&body=" + viewer::PercentEncoded(body);
}

// Nothing is sent from here: the details only go into a mailto: link that the user may open. Since
// the installation is done, this must not fail for want of answers, so it uses value_or and not
// Answer.
void AskUserDetails(const SettingsList& settings, InstallQuestions& questions) {
  if (!settings.Flag(kUserDetailsKey)) return;
  questions.Tell("\nPlease tell us about yourself.\n");
  UserDetails details;
  // The program is installed by now: answers that end leave details blank.
  details.name = questions.Ask("Name: ").value_or("");
  details.organisation = questions.Ask("Organisation: ").value_or("");
  details.email = questions.Ask("E-mail: ").value_or("");
  const std::string address = settings.Value(kMailAddrKey);
  if (address.empty()) return;
  questions.Tell("To send your details to " + address + ", open this link:\n" +
                 UserDetailsMailto(address, settings.Value(kTitleKey), details) + "\n");
}

}  // namespace quorvex::setup
