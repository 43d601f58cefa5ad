/*
 * Works out where a run finds the files shipped with the GUI program and where the user's own
 * files go. FindProgramFiles derives the file names from the program's path and lets the support
 * archive's place on disk select one of two layouts. The returned paths may name files that do not
 * exist; no directory is created and no error is raised here.
 */
#include "app/program_files.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/support_archive.h"
#include "platform/file_system.h"

namespace quorvex {
namespace {

constexpr char kManualName[] = "Manual.html";

// The programs' data directory seen from the programs' own directory, as the
// build's installation directories place them ("../share/quorvex" by
// default); set by app/CMakeLists.txt.
constexpr char kDataFromPrograms[] = QUORVEX_DATA_FROM_PROGRAMS;

// An empty HOME counts as unset and leads to the password database; the last resort "." makes the
// result relative to the current directory.
std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return ".";
}

}  // namespace

std::string InstalledDataDirectory(const std::string& program_dir) {
  // The ".." is folded by text alone, without asking the disk: "/usr/bin/" with "../share/quorvex"
  // becomes "/usr/share/quorvex", and the slash is added after that.
  return (std::filesystem::path(program_dir) / kDataFromPrograms).lexically_normal().string() + "/";
}

ProgramFiles FindProgramFiles(const std::string& gui_program_path,
                              const std::string& user_config_dir) {
  const std::string beside = DirectoryOf(gui_program_path);
  const std::string archive = FileNameOf(SupportArchivePath(gui_program_path));
  const std::string defaults = FileNameOf(WithExtension(gui_program_path, ".def"));
  const std::string data = InstalledDataDirectory(beside);
  // An archive beside the program wins even when an installed one exists too. With neither
  // present, the paths also point beside the program.
  if (FileExists(beside + archive) || !FileExists(data + archive)) {
    return {.support_archive = beside + archive,
            .manual = beside + kManualName,
            .places = {.defaults = beside + defaults,
                       .shipped_defaults = beside + defaults,
                       .save_directory = beside}};
  }
  return {.support_archive = data + archive,
          .manual = data + kManualName,
          .places = {.defaults = user_config_dir + defaults,
                     .shipped_defaults = data + defaults,
                     .save_directory = ""}};
}

std::string UserConfigDirectory() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    return std::string(config) + "/quorvex/";
  }
  return HomeDirectory() + "/.config/quorvex/";
}

std::string RunningProgramPath(const std::string& argv0) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? argv0 : self.string();
}

}  // namespace quorvex
