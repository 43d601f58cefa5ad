/*
 * Builds the installer an end user runs out of the installer program and a zip archive of
 * settings, program, data, icon and licence. MakeInstallationPackage drives the rest: it works out
 * the target paths, checks the installer, claims a working folder, fills the archive entry by
 * entry and hands the results to `outputs`. The writer's Password is shared state, set only around
 * the program and data entries. The working files last until that function returns, so `outputs`
 * must have taken them by then.
 */
#include "compiler/installation_package.h"

#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "archive/setup_package.h"
#include "archive/site_data_file.h"
#include "compiler/compile_files.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/memory_stream.h"
#include "project/project_files.h"
#include "project/project_icon.h"
#include "project/setting_keys.h"

namespace quorvex {
namespace {

constexpr const char* kInstallerFile = "[@@]Support";
// A folder of its own, so that no working file of the compile, named after
// the program, can be one of the package's.
constexpr const char* kWorkFolder = "package/";
constexpr const char* kWorkArchive = "setup.web";

// Removes the files it names, and then their folder `folder`, when it goes
// out of scope.
class WorkingFiles {
 public:
  WorkingFiles(std::string folder, std::vector<std::string> paths)
      : folder_(std::move(folder)), paths_(std::move(paths)) {
    // Removed first, so that nothing left by an interrupted run can get into the new archive.
    for (const std::string& path : paths_) RemoveFile(path);
    MakeDirectories(folder_);
  }
  WorkingFiles(const WorkingFiles&) = delete;
  WorkingFiles& operator=(const WorkingFiles&) = delete;
  ~WorkingFiles() {
    for (const std::string& path : paths_) RemoveFile(path);
    // remove() takes only an empty directory, so a folder that holds anything else stays, and a
    // failure lands in `ignored` instead of leaving the destructor. `folder_` ends with "/", so
    // parent_path() drops just that: "w/package/" gives "w/package".
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(folder_).parent_path(), ignored);
  }

 private:
  std::string folder_;
  std::vector<std::string> paths_;
};

// The installer program must be one: an old support archive holds a note in
// its place.
void CheckInstaller(const std::string& path) {
  std::optional<FileStream> in;
  try {
    in.emplace(path, FileStream::Mode::kRead);
  } catch (const FileError&) {
    throw std::runtime_error("The installer program is missing from the support archive (" + path +
                             ")");
  }
  char magic[4] = {};
  // A file shorter than four bytes fails on the count alone. The literal is split because a hex
  // escape swallows every hex digit after it, and the E of ELF is one.
  if (in->Read(magic, sizeof magic) != sizeof magic || std::string(magic, 4) !=
                                                           "\x7f"
                                                           "ELF") {
    throw std::runtime_error(
        "The support archive holds no installer program, so no installation package can be made");
  }
}

// A LicencePath that names no existing file is passed over without an error. The last choice is
// returned unchecked; if it is missing too, opening it in AddFile is what fails.
std::string LicenceFile(const SettingsList& prefs, const std::string& work_dir) {
  const std::string named = prefs.Value(kLicencePath);
  if (!named.empty() && FileExists(named)) return named;
  const std::string own = work_dir + kLicenceEntry;
  return FileExists(own) ? own : work_dir + kDefaultLicenceFile;
}

// The data, licence and encryption flags must agree with the entries MakeInstallationPackage adds,
// which rest on the same conditions.
SettingsList SetupSettings(const ProjectModel& model, const std::string& program_path,
                           bool has_data) {
  const SettingsList& prefs = model.PrefsList;
  SettingsList setup;
  setup.SetValue(setup::kTitleKey, model.Fields.title);
  setup.SetValue(setup::kProgramNameKey, FileNameOf(program_path));
  setup.SetValue(setup::kProgramDirKey, prefs.Value(kProgramDir));
  setup.SetValue(setup::kDestDirKey, prefs.Value(kDestDir));
  setup.SetValue(setup::kHasDataKey, has_data ? "1" : "0");
  setup.SetValue(setup::kEncryptedKey, prefs.Flag(kEncryptInstall) ? "1" : "0");
  setup.SetValue(setup::kLicenceKey, prefs.Flag(kShowLicence) ? "1" : "0");
  setup.SetValue(setup::kUserDetailsKey, prefs.Flag(kUserDetails) ? "1" : "0");
  setup.SetValue(setup::kMailAddrKey, prefs.Value(kMailAddr));
  return setup;
}

void AddEntry(TZipWriter& zip, Stream& data, const char* name) {
  if (zip.AddFromStream(&data, name) != 1) {
    throw std::runtime_error(std::string("The installation package could not take its entry \"") +
                             name + "\"");
  }
}

void AddFile(TZipWriter& zip, const std::string& path, const char* name) {
  FileStream file(path, FileStream::Mode::kRead);
  AddEntry(zip, file, name);
}

}  // namespace

PackageFiles PackageFilesFor(const SettingsList& prefs, const std::string& program_path) {
  PackageFiles files;
  files.package = prefs.Value(kSetupExe);
  if (files.package.empty()) files.package = setup::DefaultPackageFor(program_path);
  // Without the flag `data_file` stays empty, and MakeInstallationPackage takes that as the sign
  // to join archive and installer.
  if (prefs.Flag(kSetupSeperateData)) {
    const std::string directory = DirectoryOf(files.package);
    files.data_file = directory + setup::kSetupDataFile;
  }
  return files;
}

std::string PackageProblem(const SettingsList& prefs) {
  if (prefs.Flag(kEncryptInstall) && prefs.Value(kInstPasswordStr).empty()) {
    return "The installation package is to be encrypted, but it has no password.";
  }
  return "";
}

PackageFiles MakeInstallationPackage(const ProjectModel& model, TZipWriter& zip,
                                     const std::string& work_dir, const PackagedProgram& program,
                                     StagedOutputs& outputs) {
  const SettingsList& prefs = model.PrefsList;
  const PackageFiles files = PackageFilesFor(prefs, program.path);
  const std::string installer = work_dir + kInstallerFile;
  CheckInstaller(installer);

  const std::string folder = work_dir + kWorkFolder;
  const std::string archive = folder + kWorkArchive;
  const std::string installer_copy = folder + FileNameOf(installer) + ".bin";
  // Set up before any of these files is made, so a throw at a later step removes them too. The
  // joined executable is listed even when the archive stays separate and it is never made.
  const WorkingFiles working(folder, {archive, installer_copy, ExecutableNameFor(archive)});
  zip.SetZipName(archive);

  // The settings go in before InstPasswordStr is set, so they are not encrypted with it; they are
  // what says that the package is encrypted.
  MemoryStream settings(SetupSettings(model, program.path, !program.data_source.empty()).Text());
  AddEntry(zip, settings, setup::kSetupEntry);
  if (prefs.Flag(kEncryptInstall)) zip.Password = prefs.Value(kInstPasswordStr);
  try {
    AddFile(zip, program.source, setup::kProgramEntry);
    if (!program.data_source.empty()) AddFile(zip, program.data_source, setup::kDataEntry);
  } catch (...) {
    // The caller's writer lives on after a failure, so the password must not stay on it for later
    // entries.
    zip.Password.clear();
    throw;
  }
  // The icon and the licence go in after this, so the package password does not apply to them.
  zip.Password.clear();
  if (const std::optional<std::vector<uint8_t>> icon = ProjectIconBytes(model)) {
    MemoryStream bytes{std::span<const uint8_t>(*icon)};
    AddEntry(zip, bytes, setup::kIconEntry);
  }
  if (prefs.Flag(kShowLicence)) AddFile(zip, LicenceFile(prefs, work_dir), setup::kLicenceEntry);

  if (!files.data_file.empty()) {
    outputs.Add(archive, files.data_file, DataFilePermissions());
    outputs.Add(installer, files.package, ExecutablePermissions());
    return files;
  }
  CopyFileKeepingTime(installer, installer_copy, ExecutablePermissions());
  zip.AssembleExecutable(installer_copy);
  outputs.Add(ExecutableNameFor(archive), files.package, ExecutablePermissions());
  return files;
}

}  // namespace quorvex
