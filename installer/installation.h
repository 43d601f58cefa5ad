#pragma once

#include <optional>
#include <string>
#include <vector>

#include "installer/install_places.h"
#include "installer/package_reader.h"

namespace quorvex::setup {

// What the person installing decided, from the command line.
struct InstallRequest {
  std::string package_path;             // the installer's own file
  std::optional<std::string> dest;      // the folder to install into; none: DestDir's
  bool accept_licence = false;          // the shown licence is accepted
  std::optional<std::string> password;  // the installation password
};

// What an installation put on the machine.
struct Installed {
  std::string folder;                  // the program's folder
  std::string program;                 // the program in it
  std::string uninstaller;             // "uninstall" in it
  std::vector<std::string> launchers;  // the desktop entries written
};

// Installs the package: the program (and its data file), its icon and an
// uninstaller into the folder named by ProgramDir (else the title, made a
// safe folder name) in the destination, then a launcher in the applications
// folder (and, for DestDir "Desktop", on the desktop). The folder is made
// beside its place and renamed into it, replacing an older installation
// whole; launchers are written last, each through a temporary file. The
// uninstaller removes exactly these files and then the folder when nothing
// else is in it. Throws InstallError, after which nothing new is left: a
// licence shown but not accepted, a missing or wrong password, a damaged
// package, a folder that cannot be written.
Installed Install(PackageReader& package, const InstallRequest& request,
                  const InstallEnvironment& env);

// The text of the uninstaller that removes `files` and then `folder` when it
// is empty (a POSIX shell script).
std::string UninstallerScript(const std::string& title, const std::vector<std::string>& files,
                              const std::string& folder);

}  // namespace quorvex::setup
