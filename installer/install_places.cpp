/*
 * Works out folder names and paths for an installation from an InstallEnvironment, without
 * creating anything. Current reads the process once, and the other functions take the result as a
 * parameter, so they depend on the values passed in. Only DesktopFolder also reads a file.
 */
#include "installer/install_places.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace quorvex::setup {
namespace {

std::string Variable(const char* name) {
  // An unset variable and an empty one look the same to the callers, which then use the default.
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

bool Unsafe(unsigned char c) {
  return c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == '`' || c == '$' || c == '%' ||
         c == '*' || c == '?' || c == '<' || c == '>' || c == '|' || c == '&' || c == ';' ||
         c == ':';
}

std::string DataHome(const InstallEnvironment& env) {
  return env.xdg_data_home.empty() ? env.home + "/.local/share" : env.xdg_data_home;
}

}  // namespace

InstallEnvironment InstallEnvironment::Current() {
  return {.home = Variable("HOME"),
          .xdg_data_home = Variable("XDG_DATA_HOME"),
          .xdg_config_home = Variable("XDG_CONFIG_HOME"),
          .root = ::geteuid() == 0};
}

std::string SafeFolderName(const std::string& text) {
  std::string name;
  // The cast keeps the bytes of UTF-8 letters: as negative chars they would fall below 0x20 and
  // become "_".
  for (const char c : text) name += Unsafe(static_cast<unsigned char>(c)) ? '_' : c;
  const size_t first = name.find_first_not_of(" \t");
  if (first == std::string::npos) return "Program";
  name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
  // Checked after the trimming, so that " .. " is caught too; as a folder name it would lead out
  // of the destination.
  if (name == "." || name == "..") return "Program";
  return name;
}

std::string ApplicationsFolder(const InstallEnvironment& env) {
  return DataHome(env) + "/applications";
}

std::string DesktopFolder(const InstallEnvironment& env) {
  const std::string config =
      env.xdg_config_home.empty() ? env.home + "/.config" : env.xdg_config_home;
  // A file that cannot be opened yields no lines, which leads to the default at the end.
  std::ifstream dirs(config + "/user-dirs.dirs");
  const std::string key = "XDG_DESKTOP_DIR=\"";
  for (std::string line; std::getline(dirs, line);) {
    // The prefix is tested first, so back() is not called on an empty line.
    if (line.rfind(key, 0) != 0 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // "$HOME/Desk" with the home /home/u becomes "/home/u/Desk". A value that is still not
    // absolute is passed over and the search goes on.
    if (value.rfind("$HOME", 0) == 0) value = env.home + value.substr(5);
    if (!value.empty() && value.front() == '/') return value;
  }
  return env.home + "/Desktop";
}

std::string DefaultDestination(const std::string& dest_dir, const InstallEnvironment& env,
                               const std::string& package_dir) {
  if (dest_dir == "Desktop") return DesktopFolder(env);
  if (dest_dir == "Windows") return DataHome(env);
  if (dest_dir == "Setup Directory") return package_dir;
  return env.root ? "/opt" : env.home + "/.local/opt";
}

}  // namespace quorvex::setup
