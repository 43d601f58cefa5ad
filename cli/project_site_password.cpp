// quorvexc site-password: the password of the whole site.
#include <stdexcept>

#include "cli/project_invocation.h"
#include "platform/shown_text.h"
#include "project/setting_keys.h"

namespace quorvex {

// Password and switch are changed together and saved once, so the file does not get one without
// the other. The password is read first, and a failure there leaves the project unopened.
void RunProjectSitePassword(const ProjectInvocation& call) {
  const bool off = call.arguments.Has("off");
  if (off && call.arguments.Has("password-file")) {
    throw UsageError("--off and --password-file exclude each other");
  }
  std::string password;
  if (!off) {
    password = call.ReadPassword();
    if (password.empty()) {
      throw std::runtime_error("No password for the whole site (--off removes it)");
    }
  }

  call.OpenProject();
  const bool had_password = !call.model.PrefsList.Value(kWebPassword).empty();
  // As the password page stores them: an empty password removes the key.
  call.model.PrefsList.SetValue(kWebPassword, password);
  // Unlike the password, whose key goes away when empty, the switch is written out as 0 with
  // --off, even when no password was stored.
  call.model.PrefsList.SetValue(kEncryptWholeSite, off ? "0" : "1");
  call.SaveProject();
  const char* change = off ? (had_password ? "removed" : "not set (none to remove)")
                           : (had_password ? "changed" : "set");
  call.out << "Password of the whole site " << change << " in " << ShownText(call.Project()) << ": "
           << kEncryptWholeSite << '=' << (off ? "0" : "1") << "\n";
}

}  // namespace quorvex
