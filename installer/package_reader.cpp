/*
 * Finds the archive that holds the installation package and reads its entries, as text in memory
 * or as files on disk. The constructor tries the program file first and the data file beside it
 * second, then loads the settings from the setup entry. Later calls share one reader and its
 * password field, so Text clears the password before reading and ExtractTo sets it just for its
 * own extraction.
 */
#include "installer/package_reader.h"

#include <optional>

#include "archive/setup_package.h"
#include "archive/signatures.h"
#include "installer/install_error.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/memory_stream.h"

namespace quorvex::setup {
namespace {

// Opens `path` in `reader`; false when it holds no package.
bool OpenPackage(TZipReader& reader, const std::string& path) {
  try {
    reader.SetZipName(path);
    reader.OpenArchive();
  } catch (const std::exception&) {
    return false;
  }
  for (int i = 0; i < reader.EntryCount(); ++i) {
    // An archive counts as a package only when it lists the setup entry; one that opens without it
    // gives false, like a file that does not open.
    if (reader.Entry(i).StoredName() == kSetupEntry) return true;
  }
  return false;
}

}  // namespace

PackageReader::PackageReader(const std::string& program_path) {
  SetArchiveSignatures(ProjectSignatures);
  reader_.DoProcessMessages = false;
  reader_.IncompleteZipMode = TIncompleteZipMode::izAssumeNotAZip;
  archive_path_ = program_path;
  if (!OpenPackage(reader_, archive_path_)) {
    archive_path_ = DirectoryOf(program_path) + kSetupDataFile;
    if (!FileExists(archive_path_)) {
      throw InstallError(program_path + " holds nothing to install, and its data file " +
                         archive_path_ + " is missing");
    }
    if (!OpenPackage(reader_, archive_path_)) {
      throw InstallError("the data file " + archive_path_ + " holds no installation package");
    }
  }
  settings_.SetText(Text(kSetupEntry));
}

bool PackageReader::Has(const char* entry) const {
  for (int i = 0; i < reader_.EntryCount(); ++i) {
    if (reader_.Entry(i).StoredName() == entry) return true;
  }
  return false;
}

std::string PackageReader::Text(const char* entry) {
  MemoryStream data;
  reader_.Password.clear();
  // The call returns a count, and one named entry must give exactly 1.
  if (reader_.ExtractToStream(&data, entry) != 1) {
    throw InstallError("the installation package " + archive_path_ + " is damaged (its entry \"" +
                       entry + "\" cannot be read)");
  }
  return std::string(data.Text());
}

bool PackageReader::ExtractTo(const char* entry, const std::string& path, mode_t mode,
                              const std::string& password) {
  int extracted = 0;
  {
    FileStream out(path, FileStream::Mode::kCreate, mode);
    reader_.Password = password;
    extracted = reader_.ExtractToStream(&out, entry);
    reader_.Password.clear();
    out.Close();
  }
  if (extracted == 1) return true;
  // The stream's block has ended, so the partly written file is closed before it is removed.
  RemoveFile(path);
  return false;
}

}  // namespace quorvex::setup
