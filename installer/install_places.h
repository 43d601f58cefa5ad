#pragma once

#include <string>

// Where an installation goes on this machine.
namespace quorvex::setup {

// What the places depend on: the user's home, the XDG variables (empty when
// unset) and whether the installer runs as root.
struct InstallEnvironment {
  std::string home;
  std::string xdg_data_home;
  std::string xdg_config_home;
  bool root = false;

  // The running process's environment.
  static InstallEnvironment Current();
};

// `text` made a safe folder name: "/", "\", control characters and the
// characters ` $ % * ? < > | & ; : become "_", blanks at either end go, and
// "", "." and ".." give "Program".
std::string SafeFolderName(const std::string& text);

// The user's applications folder: $XDG_DATA_HOME/applications, default
// ~/.local/share/applications.
std::string ApplicationsFolder(const InstallEnvironment& env);

// The user's desktop folder: XDG_DESKTOP_DIR of user-dirs.dirs in
// $XDG_CONFIG_HOME (default ~/.config), else ~/Desktop.
std::string DesktopFolder(const InstallEnvironment& env);

// The folder a package installs into when no destination is given, from its
// DestDir: "Program Files" (and anything unknown) ~/.local/opt, or /opt as
// root; "Desktop" the desktop folder; "Windows" the user's data folder
// ($XDG_DATA_HOME, default ~/.local/share); "Setup Directory" `package_dir`.
std::string DefaultDestination(const std::string& dest_dir, const InstallEnvironment& env,
                               const std::string& package_dir);

}  // namespace quorvex::setup
