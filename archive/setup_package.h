#pragma once

#include <string>

// The installation package: the installer program with an archive behind it
// (or, for a package with a separate data file, beside it as "Setup.dat"),
// under ProjectSignatures. Its entries:
//   "Setup"        the installer's settings (a settings list, never encrypted)
//   "Program"      the compiled program; AES-256 under the installation
//                  password when the package is encrypted
//   "Program.dat"  the program's data file, when it has one (encrypted alike)
//   "Icon"         the project's icon file, when it has one of its own
//   "Licence"      the licence text to accept, when one is shown
namespace quorvex::setup {

inline constexpr const char* kSetupEntry = "Setup";
inline constexpr const char* kProgramEntry = "Program";
inline constexpr const char* kDataEntry = "Program.dat";
inline constexpr const char* kIconEntry = "Icon";
inline constexpr const char* kLicenceEntry = "Licence";

// The separate data file of a package, beside it.
inline constexpr const char* kSetupDataFile = "Setup.dat";

// Keys of "Setup". Flags are "1" or "0".
inline constexpr const char* kTitleKey = "Title";
inline constexpr const char* kProgramNameKey = "ProgramName";  // the program's file name
inline constexpr const char* kProgramDirKey = "ProgramDir";    // empty: the title
inline constexpr const char* kDestDirKey = "DestDir";          // "Program Files" | "Desktop" | ...
inline constexpr const char* kHasDataKey = "DataFile";
inline constexpr const char* kEncryptedKey = "EncryptInstall";
inline constexpr const char* kLicenceKey = "ShowLicence";
inline constexpr const char* kUserDetailsKey = "UserDetails";
inline constexpr const char* kMailAddrKey = "MailAddr";

// The package written for a program when the project names none: the
// program's path with "-setup" appended.
inline std::string DefaultPackageFor(const std::string& program_path) {
  return program_path + "-setup";
}

}  // namespace quorvex::setup
