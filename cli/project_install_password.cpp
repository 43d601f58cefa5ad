// quorvexc install-password: the password of the installation package.
#include <stdexcept>

#include "cli/project_invocation.h"
#include "platform/shown_text.h"
#include "project/setting_keys.h"

namespace quorvex {

// The password is read and checked before the project is opened, so a missing, mistyped or refused
// one ends the command before anything is loaded or saved.
void RunProjectInstallPassword(const ProjectInvocation& call) {
  const bool clear = call.arguments.Has("clear");
  if (clear && call.arguments.Has("password-file")) {
    throw UsageError("--clear and --password-file exclude each other");
  }
  std::string password;
  if (!clear) {
    password = call.ReadPassword();
    if (password.empty()) {
      throw std::runtime_error("No password for the installation package (--clear removes it)");
    }
  }

  call.OpenProject();
  // Must be read before SetValue replaces the old value: it chooses between "changed" and "set",
  // or with --clear between "removed" and "not set". Clearing a password that was never there
  // still saves the project and succeeds.
  const bool had_password = !call.model.PrefsList.Value(kInstPasswordStr).empty();
  // An empty password removes the key.
  call.model.PrefsList.SetValue(kInstPasswordStr, password);
  call.SaveProject();
  const char* change = clear ? (had_password ? "removed" : "not set (none to remove)")
                             : (had_password ? "changed" : "set");
  call.out << "Password of the installation package " << change << " in "
           << ShownText(call.Project()) << "\n";
}

}  // namespace quorvex
