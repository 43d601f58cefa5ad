#pragma once

#include <filesystem>
#include <string>

// Packs the support archive: the nine entries of support_entries.h in an
// archive of the program's own format under SupportSignatures.
namespace quorvex {

struct SupportArchiveInputs {
  // Holds "Project.bmp", "Prefs.bmp", "Pass.bmp", "AddPass.bmp" and "def.avi".
  std::filesystem::path picture_dir;
  std::filesystem::path viewer;     // packed as "[@@]header"
  std::filesystem::path installer;  // packed as "[@@]Support"
  std::filesystem::path licence;    // packed as "defaultlic"
  std::string version;              // the program's version, named in "2"
};

// The text of the entry "2": the archive's entries and what each holds.
std::string SupportManifest(const std::string& version);

// Writes the archive to `output`, replacing any file there only once the new
// archive is complete. Installs SupportSignatures. Throws std::runtime_error
// (FileError for the file system) naming the input or output that failed.
void WriteSupportArchive(const SupportArchiveInputs& inputs, const std::filesystem::path& output);

}  // namespace quorvex
