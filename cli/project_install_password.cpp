// quorvexc install-password: the password of the installation package.
#include <stdexcept>

#include "cli/project_invocation.h"
#include "project/setting_keys.h"

namespace quorvex {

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
  // An empty password removes the key.
  call.model.PrefsList.SetValue(kInstPasswordStr, password);
  call.SaveProject();
}

}  // namespace quorvex
