#pragma once

#include <string>

#include "archive/zip_writer.h"
#include "compiler/compile_files.h"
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

// The program a package installs.
struct PackagedProgram {
  // Where the compile puts the program: its file name is the one installed.
  std::string path;
  // The finished program's bytes, and its data file's (empty: none), read
  // from where the compile made them.
  std::string source;
  std::string data_source;
};

// Makes the installation package of a compiled program (see
// archive/setup_package.h for its layout): the installer program
// `work_dir` + "[@@]Support" with an archive behind it, or beside it in
// "Setup.dat", that holds the installer's settings, the program and its data
// file, the project's icon and, with ShowLicence "1", the licence text
// (LicencePath, else the working directory's "deflic" or "defaultlic"). With
// EncryptInstall "1" the program and its data are AES-256 under
// InstPasswordStr. The package (and its Setup.dat) are added to `outputs`, to
// be put in place with the program. Uses `zip` with the project signatures in
// force; its working files, in the folder "package" of `work_dir`, are
// removed however it ends. Throws std::runtime_error (FileError, archive
// errors) naming what failed.
PackageFiles MakeInstallationPackage(const ProjectModel& model, TZipWriter& zip,
                                     const std::string& work_dir, const PackagedProgram& program,
                                     StagedOutputs& outputs);

}  // namespace quorvex
