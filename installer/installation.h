#pragma once

#include <optional>
#include <string>
#include <vector>

#include "installer/install_places.h"
#include "installer/package_reader.h"

namespace quorvex::setup {

// What the person installing decided, from the command line.
struct InstallRequest {
  std::string package_path;         // the installer's own file
  std::optional<std::string> dest;  // the folder to install into; none: DestDir's
  // The program's own folder, which the wizard shows and the person may
  // change; none: the folder named by ProgramDir in `dest`.
  std::optional<std::string> folder;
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

// The folder the package installs into without `dest` or `folder`: the
// folder named by ProgramDir (else the title, made a safe folder name) in
// DestDir's destination.
std::string DefaultProgramFolder(const SettingsList& settings, const InstallEnvironment& env,
                                 const std::string& package_path);

// Installs the package: the program (and its data file), its icon and an
// uninstaller into the folder named by ProgramDir (else the title, made a
// safe folder name) in the destination, or into `folder`, then a launcher
// (whose Uninstall action runs the uninstaller) in the applications
// folder (and, for DestDir "Desktop", on the desktop). The folder is made
// beside its place and renamed into it, replacing an older installation
// whole; launchers are written last, each through a temporary file. The
// uninstaller asks first, then removes exactly these files, the folder when
// nothing else is in it, and what the program keeps of its own in the
// user's state folder. Throws InstallError, after which nothing new is left: a
// licence shown but not accepted, a missing or wrong password, a damaged
// package, a folder that cannot be written.
Installed Install(PackageReader& package, const InstallRequest& request,
                  const InstallEnvironment& env);

// The text of the uninstaller (a POSIX shell script). Unless its first
// argument is "--yes" it asks whether to remove `title`: on the terminal of
// its standard input when it has one, else in a dialog of the desktop
// (zenity, kdialog or xmessage, the first there is), and removes nothing
// unless the answer is yes. Then it removes `files`, `folder` when it is
// empty, and the program's state: `state_names` (files and folders, names
// in $XDG_STATE_HOME/quorvex-viewer, default ~/.local/state/quorvex-viewer).
std::string UninstallerScript(const std::string& title, const std::vector<std::string>& files,
                              const std::string& folder,
                              const std::vector<std::string>& state_names);

// What the program whose site has `id` keeps in the viewer's state folder:
// its first run, its favourites and its browser profile, as names in that
// folder. None for an unknown id ("").
std::vector<std::string> ProgramStateNames(const std::string& id);

}  // namespace quorvex::setup
