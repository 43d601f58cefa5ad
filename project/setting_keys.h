#pragma once

#include <array>
#include <string_view>

// The names of the project's settings. Names compare without regard to ASCII
// letter case; these are the spellings the program writes.
namespace quorvex {

// Project page fields.
inline constexpr std::string_view kWebDir = "WebDir";
inline constexpr std::string_view kStartPage = "StartPage";
inline constexpr std::string_view kTitle = "Title";
inline constexpr std::string_view kWebExFile = "WebExFile";

// Date and time text of the last successful compile.
inline constexpr std::string_view kLastCompiled = "LastCompiled";
// Full path of the licence text in the working directory.
inline constexpr std::string_view kLicencePath = "LicencePath";

// Preferences: flags ("1" on, anything else off) and the day count.
inline constexpr std::string_view kInstallFile = "InstallFile";
inline constexpr std::string_view kWebSeperateData = "WebSeperateData";
inline constexpr std::string_view kOverwrite = "Overwrite";
inline constexpr std::string_view kTimeOut = "TimeOut";
inline constexpr std::string_view kDays = "Days";
inline constexpr std::string_view kCustomAVI = "CustomAVI";
inline constexpr std::string_view kCustomIcon = "CustomIcon";
inline constexpr std::string_view kAllowFind = "AllowFind";
inline constexpr std::string_view kAllowSearch = "AllowSearch";
inline constexpr std::string_view kAllowPrint = "AllowPrint";
inline constexpr std::string_view kAllowHome = "AllowHome";
inline constexpr std::string_view kAllowMenu = "AllowMenu";
inline constexpr std::string_view kMaximize = "Maximize";
inline constexpr std::string_view kAllowMail = "AllowMail";
inline constexpr std::string_view kAllowSource = "AllowSource";
inline constexpr std::string_view kAllowFavorites = "AllowFavorites";
inline constexpr std::string_view kProvideLinks = "ProvideLinks";
// A line the expired page shows under its notice (whom to ask for a new
// copy); optional, text.
inline constexpr std::string_view kExpiryContact = "ExpiryContact";

// Whole-site password, written by the password page.
inline constexpr std::string_view kEncryptWholeSite = "EncryptWholeSite";
inline constexpr std::string_view kWebPassword = "WebPassword";

// Installer settings.
inline constexpr std::string_view kSetupExe = "SetupExe";
inline constexpr std::string_view kSetupSeperateData = "SetupSeperateData";
inline constexpr std::string_view kUserDetails = "UserDetails";
inline constexpr std::string_view kShowLicence = "ShowLicence";
inline constexpr std::string_view kProgramDir = "ProgramDir";
inline constexpr std::string_view kEncryptInstall = "EncryptInstall";
inline constexpr std::string_view kMailAddr = "MailAddr";
inline constexpr std::string_view kInstPasswordStr = "InstPasswordStr";
inline constexpr std::string_view kDestDir = "DestDir";

// A key that the preferences pages carry through SetupWork: read from and
// written back to PrefsWork as `prefs_name`, held in SetupWork as
// `setup_work_name` (the same key, since names ignore letter case).
struct InstallerKey {
  std::string_view prefs_name;
  std::string_view setup_work_name;
};

// The nine installer settings and LicencePath, in the order they are copied.
inline constexpr std::array<InstallerKey, 10> kInstallerKeys = {{
    {kSetupExe, kSetupExe},
    {kSetupSeperateData, "SetUpSeperateData"},
    {kUserDetails, kUserDetails},
    {kShowLicence, kShowLicence},
    {kLicencePath, kLicencePath},
    {kProgramDir, kProgramDir},
    {kEncryptInstall, kEncryptInstall},
    {kMailAddr, kMailAddr},
    {kInstPasswordStr, kInstPasswordStr},
    {kDestDir, kDestDir},
}};

}  // namespace quorvex
