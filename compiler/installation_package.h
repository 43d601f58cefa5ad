#pragma once

#include <string>

#include "archive/zip_writer.h"
#include "project/project_model.h"

namespace quorvex {

// What MakeInstallationPackage wrote.
struct PackageFiles {
  std::string package;    // the installer program the end user runs
  std::string data_file;  // its "Setup.dat", or empty when the archive is behind it
};

// Where the installation package of a compile goes: SetupExe, or the
// program's path with "-setup" appended when that is empty; with
// SetupSeperateData "1" the archive goes into "Setup.dat" beside it.
PackageFiles PackageFilesFor(const SettingsList& prefs, const std::string& program_path);

// Why the project's installer settings cannot make a package (an encrypted
// package without a password), or empty.
std::string PackageProblem(const SettingsList& prefs);

// Makes the installation package of a compiled program (see
// archive/setup_package.h for its layout): the installer program
// `work_dir` + "[@@]Support" with an archive behind it, or beside it in
// "Setup.dat", that holds the installer's settings, the program at
// `program_path` and its data file `data_path` (may be empty), the project's
// icon and, with ShowLicence "1", the licence text (LicencePath, else the
// working directory's "deflic" or "defaultlic"). With EncryptInstall "1" the
// program and its data are AES-256 under InstPasswordStr. Uses `zip` with the
// project signatures in force; its working files in `work_dir` are removed
// however it ends, and a package that cannot be completed is not left behind.
// Throws std::runtime_error (FileError, archive errors) naming what failed.
PackageFiles MakeInstallationPackage(const ProjectModel& model, TZipWriter& zip,
                                     const std::string& work_dir, const std::string& program_path,
                                     const std::string& data_path);

}  // namespace quorvex
