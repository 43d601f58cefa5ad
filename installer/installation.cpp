/*
 * Turns an opened package and the person's decisions into an installed program, and writes the
 * shell script that takes it away again. Install checks the decisions before it touches the disk,
 * then builds the whole program folder under a hidden name beside its target. Commit renames that
 * folder into place, so a half-written program does not stand under the final name. The launchers
 * lie outside the folder and come last, because they point at files that must exist by then. The
 * final paths gathered on the way become the uninstaller's list.
 */
#include "installer/installation.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "archive/setup_package.h"
#include "archive/site_data_file.h"
#include "installer/desktop_entry.h"
#include "installer/icon_picture.h"
#include "installer/install_error.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "viewer/default_icon.h"
#include "viewer/expiry_store.h"
#include "viewer/site_archive.h"
#include "viewer/site_settings.h"

namespace quorvex::setup {
namespace {

constexpr const char* kNothingInstalled = "; nothing was installed";
// Install writes this name and IsEarlierInstallation looks for it: with another one, Commit would
// refuse to replace folders installed under the present name.
constexpr const char* kUninstallerName = "uninstall";

// `text` quoted for the shell.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  // Between single quotes the shell takes every character as it is except the quote itself, so
  // each quote closes the string, adds an escaped one and opens it again: it's becomes 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A folder removed with everything in it unless it was kept.
class PendingFolder {
 public:
  explicit PendingFolder(std::string path) : path_(std::move(path)) {}
  PendingFolder(const PendingFolder&) = delete;
  PendingFolder& operator=(const PendingFolder&) = delete;
  ~PendingFolder() {
    if (path_.empty()) return;
    // The error code form reports a failure without throwing filesystem_error, which must not
    // leave a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }
  void Keep() { path_.clear(); }

 private:
  std::string path_;
};

// A new folder beside `target`, hidden, named after it.
std::string FolderBeside(const std::string& target, const char* purpose) {
  const std::filesystem::path place(target);
  // The same parent lets the later rename stay within one file system. For /opt/Demo and
  // .installing the pattern is /opt/.Demo.installing-XXXXXX, and mkdtemp writes the name it chose
  // over the six X.
  std::string pattern =
      (place.parent_path() / ("." + place.filename().string() + purpose)).string() + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw InstallError("cannot write into " + place.parent_path().string() + kNothingInstalled);
  }
  return pattern;
}

void WriteFile(const std::string& path, std::string_view bytes, mode_t mode) {
  try {
    FileStream out(path, FileStream::Mode::kCreate, mode);
    if (out.Write(bytes.data(), bytes.size()) != bytes.size()) throw FileError("short write");
    out.Close();
    // Sets the mode outright, since the umask can take bits away from the one given at creation.
    SetPermissions(path, mode);
  } catch (const FileError&) {
    throw InstallError("cannot write " + path + kNothingInstalled);
  }
}

// Writes the file at `path` through a temporary file beside it.
void WriteFileInPlace(const std::string& path, std::string_view bytes, mode_t mode) {
  const std::string directory = DirectoryOf(path);
  try {
    MakeDirectories(directory);
    // The temporary file shares the launcher's directory so that the rename puts it in place in
    // one step, and a desktop reading the folder does not meet half an entry.
    auto [fd, temporary] = CreateUniqueFile(directory, ".desktop-new");
    {
      FileStream out(fd, temporary);
      const bool whole = out.Write(bytes.data(), bytes.size()) == bytes.size();
      out.Close();
      if (!whole) {
        RemoveFile(temporary);
        throw FileError("short write");
      }
    }
    SetPermissions(temporary, mode);
    RenameFile(temporary, path);
  } catch (const FileError&) {
    throw InstallError("cannot write the launcher " + path + kNothingInstalled);
  }
}

void Extract(PackageReader& package, const char* entry, const std::string& path, mode_t mode,
             const std::string& password) {
  // ExtractTo answers false for a wrong password and for damage alike, so the password decides the
  // message. Install passes an empty one for a package that is not encrypted, which leaves damage
  // as the cause.
  if (package.ExtractTo(entry, path, mode, password)) return;
  if (!password.empty())
    throw WrongPasswordError(std::string("the installation password is wrong") + kNothingInstalled);
  throw InstallError(std::string("the installation package is damaged (its entry \"") + entry +
                     "\" cannot be read)" + kNothingInstalled);
}

// The first lines of every uninstaller this installer writes.
constexpr std::string_view kUninstallerStart = "#!/bin/sh\n# Removes ";

// Whether `folder` is an earlier installation: a folder (not a link) holding
// an uninstaller this installer wrote.
bool IsEarlierInstallation(const std::string& folder) {
  std::error_code error;
  // symlink_status does not follow a link, so a link to a real installation fails this test, as
  // does a missing folder.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, error))) return false;
  std::ifstream uninstaller(folder + "/" + kUninstallerName, std::ios::binary);
  // Only as many bytes as the marker has are read. A missing or shorter file puts the stream into
  // its fail state, which the return line tests.
  std::string start(kUninstallerStart.size(), '\0');
  uninstaller.read(start.data(), static_cast<std::streamsize>(start.size()));
  return uninstaller && start == kUninstallerStart;
}

// Puts `staged` in the place of `target`, replacing an earlier installation
// whole. Anything else in its place is left alone and nothing is installed.
void Commit(const std::string& staged, const std::string& target) {
  std::error_code error;
  std::string old;
  if (std::filesystem::exists(std::filesystem::symlink_status(target))) {
    if (!IsEarlierInstallation(target)) {
      throw InstallError("the folder " + target +
                         " is in the way: it holds no earlier installation" + kNothingInstalled);
    }
    old = FolderBeside(target, ".old");
    // The new holding folder already exists, so the older installation goes inside it, for example
    // to /opt/.Demo.old-a1B2c3/folder. This frees the name, because a directory cannot be renamed
    // over one with content.
    std::filesystem::rename(target, old + "/folder", error);
    if (error) {
      std::filesystem::remove(old, error);
      throw InstallError("cannot replace the older installation in " + target + kNothingInstalled);
    }
  }
  std::filesystem::rename(staged, target, error);
  if (error) {
    if (!old.empty()) std::filesystem::rename(old + "/folder", target, error);
    std::filesystem::remove_all(old, error);
    throw InstallError("cannot install into " + target + kNothingInstalled);
  }
  // The older installation is deleted only once the new one stands in its place, so a failure here
  // can be ignored.
  if (!old.empty()) std::filesystem::remove_all(old, error);
}

// The name of the program's folder: ProgramDir, else the title, else the
// program's name, made safe.
std::string FolderName(const SettingsList& settings) {
  std::string folder_name = settings.Value(kProgramDirKey);
  if (folder_name.empty()) folder_name = settings.Value(kTitleKey);
  if (folder_name.empty()) folder_name = settings.Value(kProgramNameKey);
  return SafeFolderName(folder_name);
}

// The ID of the site in the installed program `program` (or in its data file
// `data_file`, "" for none); "" when it cannot be read, as when the whole
// site is under a password.
std::string SiteIdOf(const std::string& program, const std::string& data_file) {
  for (const std::string& path : {program, data_file}) {
    if (path.empty()) continue;
    try {
      const viewer::SiteArchive site(path);
      if (!site.PlainWebPrefs()) return "";
      return viewer::SiteSettings(*site.PlainWebPrefs()).Value("ID");
    } catch (const std::exception&) {
      // No site in this file (it is in the data file), or none that opens.
    }
  }
  return "";
}

}  // namespace

std::vector<std::string> ProgramStateNames(const std::string& id) {
  // An empty list makes UninstallerScript leave out its state section, so nothing is removed for a
  // site that could not be identified.
  if (id.empty()) return {};
  const std::string name = viewer::StateFileName(id);
  // As the viewer names them: FavouritesFile, ProfileNameOf.
  return {name, "favourites-" + name, "profiles/" + name};
}

std::string UninstallerScript(const std::string& title, const std::vector<std::string>& files,
                              const std::string& folder,
                              const std::vector<std::string>& state_names) {
  std::string name = title;  // one comment line, whatever the title holds
  for (char& c : name) {
    // A line break would end the comment line and leave the rest of the title to run as a command.
    // The cast matters where char is signed: the byte 0xC3 of a UTF-8 letter would be -61, below
    // 0x20, and turn into a space.
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  std::string script = std::string(kUninstallerStart) + name +
                       " as it was installed: these files, then its folder\n"
                       "# when nothing else is in it, and what it keeps in the user's state "
                       "folder.\n"
                       "# It asks first, on the terminal it runs in or else in a dialog of the\n"
                       "# desktop; with --yes it does not ask.\n";
  script += "question=" + ShellQuoted("Remove " + name + " from this computer?") + "\n";
  // Each way of asking exits with status 1 before the first rm unless the answer is yes. End of
  // input gives an empty answer, which counts as no. Remove in xmessage has the status 101, so
  // closing its window or a failure to start is not taken for consent.
  script +=
      "if [ \"${1-}\" != --yes ]; then\n"
      "  if [ -t 0 ]; then\n"
      "    printf '%s [y/N] ' \"$question\"\n"
      "    read -r answer || answer=\n"
      "    case $answer in\n"
      "      y|Y|yes|Yes|YES) ;;\n"
      "      *) echo 'Nothing was removed.'; exit 1 ;;\n"
      "    esac\n"
      "  elif command -v zenity >/dev/null 2>&1; then\n"
      "    zenity --question --no-markup --title=Uninstall --text=\"$question\" "
      "--ok-label=Remove --cancel-label=Keep || exit 1\n"
      "  elif command -v kdialog >/dev/null 2>&1; then\n"
      "    kdialog --title Uninstall --yes-label Remove --no-label Keep --yesno \"$question\" "
      "|| exit 1\n"
      "  elif command -v xmessage >/dev/null 2>&1; then\n"
      "    xmessage -center -title Uninstall -buttons Keep:1,Remove:101 -default Keep "
      "\"$question\"\n"
      "    [ $? -eq 101 ] || exit 1\n"
      "  else\n"
      "    echo 'Nothing was removed: there is neither a terminal nor a dialog to ask in. "
      "Run it with --yes to remove the program without a question.' >&2\n"
      "    exit 1\n"
      "  fi\n"
      "fi\n"
      "rm -f --";
  // The -- before the list keeps a path from being read as an option, and -f passes over files
  // already gone. The uninstaller is among these files; the shell goes on reading it through its
  // open descriptor.
  for (const std::string& file : files) script += " \\\n  " + ShellQuoted(file);
  script += "\n";
  if (!state_names.empty()) {
    // Where the viewer keeps its state: $XDG_STATE_HOME when it is an
    // absolute path, else ~/.local/state.
    script +=
        "state=${XDG_STATE_HOME-}\n"
        "case $state in\n"
        "  /*) ;;\n"
        "  *) state=; [ -n \"${HOME-}\" ] && state=$HOME/.local/state ;;\n"
        "esac\n"
        "if [ -n \"$state\" ]; then\n"
        "  rm -rf --";
    for (const std::string& state_name : state_names) {
      // The state folder is in double quotes so that it is expanded when the script runs, for the
      // user who runs it, while the name is fixed now.
      script += " \\\n    \"$state\"/quorvex-viewer/" + ShellQuoted(state_name);
    }
    script += "\nfi\n";
  }
  // rmdir removes only an empty folder, so its own success or failure picks the message, and files
  // added later stay.
  script += "if rmdir -- " + ShellQuoted(folder) + " 2>/dev/null; then\n";
  script += "  echo " + ShellQuoted(title + " was removed.") + "\n";
  script += "else\n";
  script +=
      "  echo " +
      ShellQuoted(title + " was removed; its folder " + folder + " holds other files and stays.") +
      "\n";
  script += "fi\n";
  return script;
}

std::string DefaultProgramFolder(const SettingsList& settings, const InstallEnvironment& env,
                                 const std::string& package_path) {
  std::string base =
      DefaultDestination(settings.Value(kDestDirKey), env, DirectoryOf(package_path));
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // Dropping a lone slash makes the result for the root /Demo and not //Demo.
  return (base == "/" ? "" : base) + "/" + FolderName(settings);
}

Installed Install(PackageReader& package, const InstallRequest& request,
                  const InstallEnvironment& env) {
  const SettingsList& settings = package.Settings();
  if (settings.Flag(kLicenceKey) && !request.accept_licence) {
    throw InstallError(std::string("the licence must be accepted (--accept-licence)") +
                       kNothingInstalled);
  }
  const bool encrypted = settings.Flag(kEncryptedKey);
  if (encrypted && (!request.password || request.password->empty())) {
    throw InstallError(std::string("this package needs its installation password "
                                   "(--password-file FILE)") +
                       kNothingInstalled);
  }
  // A password given for a package that is not encrypted is dropped, so that Extract blames damage
  // and not the password.
  const std::string password = encrypted ? *request.password : "";

  const std::string program_name = SafeFolderName(settings.Value(kProgramNameKey));
  std::string title = settings.Value(kTitleKey);
  std::string folder_name = FolderName(settings);
  if (title.empty()) title = folder_name;

  const std::string dest_dir = settings.Value(kDestDirKey);
  std::string target;
  if (request.folder) {
    // lexically_normal keeps a trailing slash, and with one the parent and the name taken below
    // would be wrong: /opt/./demo/ becomes /opt/demo/, and the loop cuts it to /opt/demo.
    target = request.folder->empty()
                 ? ""
                 : std::filesystem::absolute(*request.folder).lexically_normal().string();
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    if (target.empty() || target == "/") {
      throw InstallError(std::string("please name the folder to install into") + kNothingInstalled);
    }
    folder_name = std::filesystem::path(target).filename().string();
  } else {
    std::string base = request.dest
                           ? *request.dest
                           : DefaultDestination(dest_dir, env, DirectoryOf(request.package_path));
    if (base.empty()) base = ".";
    base = std::filesystem::absolute(base).lexically_normal().string();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    target = (base == "/" ? "" : base) + "/" + folder_name;
  }
  const std::string base = std::filesystem::path(target).parent_path().string();
  try {
    // mkdtemp needs the parent to exist, so it is made before the staging folder.
    MakeDirectories(base);
  } catch (const FileError&) {
    throw InstallError("cannot make the folder " + base + kNothingInstalled);
  }

  // These are the final paths, though the files are first written to the staging folder, because
  // the uninstaller and the launchers refer to them after the rename.
  Installed installed{.folder = target,
                      .program = target + "/" + program_name,
                      .uninstaller = target + "/" + kUninstallerName,
                      .launchers = {}};
  installed.launchers.push_back(ApplicationsFolder(env) + "/" + LauncherFileName(folder_name));
  if (dest_dir == "Desktop") {
    installed.launchers.push_back(DesktopFolder(env) + "/" + LauncherFileName(folder_name));
  }

  // Until Keep is called, an exception below removes the staging folder with what was extracted so
  // far.
  PendingFolder staged(FolderBeside(target, ".installing"));
  const std::string in_stage = staged.Path() + "/";
  // Each file put into the program folder must be added here: one left out survives the
  // uninstaller, and rmdir then keeps the folder.
  std::vector<std::string> files{installed.program};
  Extract(package, kProgramEntry, in_stage + program_name, ExecutablePermissions(), password);
  SetPermissions(in_stage + program_name, ExecutablePermissions());
  std::string staged_data;
  if (settings.Flag(kHasDataKey)) {
    const std::string data_name = SiteDataFileFor(program_name);
    staged_data = in_stage + data_name;
    Extract(package, kDataEntry, staged_data, DataFilePermissions(), password);
    files.push_back(target + "/" + data_name);
  }
  // The launcher's icon: the largest picture of the project's icon file as
  // a PNG file; the icon file whole when no picture of it can be read.
  std::string icon_name = "icon.png";
  if (package.Has(kIconEntry)) {
    const std::string icon_file = package.Text(kIconEntry);
    if (const std::optional<std::string> png = LargestIconPicture(icon_file)) {
      WriteFile(in_stage + icon_name, *png, DataFilePermissions());
    } else {
      icon_name = "icon.ico";
      WriteFile(in_stage + icon_name, icon_file, DataFilePermissions());
    }
  } else {
    WriteFile(in_stage + icon_name, viewer::DefaultIconPng(), DataFilePermissions());
  }
  const std::string icon = target + "/" + icon_name;
  files.push_back(icon);
  files.push_back(installed.uninstaller);
  for (const std::string& launcher : installed.launchers) files.push_back(launcher);
  // The ID is read from the staged copies, so both extractions must come first. The script below
  // needs it and the finished list.
  const std::vector<std::string> state =
      ProgramStateNames(SiteIdOf(in_stage + program_name, staged_data));
  WriteFile(in_stage + kUninstallerName, UninstallerScript(title, files, target, state),
            ExecutablePermissions());

  Commit(staged.Path(), target);
  // The staging name is gone after the rename, so the guard gives it up.
  staged.Keep();
  try {
    const std::string entry = DesktopEntry(title, installed.program, icon, installed.uninstaller);
    for (const std::string& launcher : installed.launchers) {
      WriteFileInPlace(launcher, entry, ExecutablePermissions());
    }
  } catch (...) {
    for (const std::string& launcher : installed.launchers) RemoveFile(launcher);
    // The cleanup ignores a failure of remove_all so that the first error is the one rethrown.
    std::error_code ignored;
    std::filesystem::remove_all(target, ignored);
    throw;
  }
  return installed;
}

}  // namespace quorvex::setup
