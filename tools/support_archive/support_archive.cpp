/*
 * Reads the inputs into memory, builds the manifest, and packs the entries in the order of
 * kSupportEntries. Input is read before the output's directory is touched, so an unreadable file
 * leaves that directory as it was. The archive grows under a temporary name and takes its real
 * name in the last step.
 */
#include "tools/support_archive/support_archive.h"

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <system_error>

#include "archive/signatures.h"
#include "archive/zip_writer.h"
#include "platform/memory_stream.h"
#include "tools/support_archive/support_entries.h"

namespace quorvex {
namespace {

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read " + path.string());
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw std::runtime_error("Cannot read " + path.string());
  return bytes;
}

// Each entry's bytes, by entry name.
std::map<std::string, std::string> EntryContents(const SupportArchiveInputs& inputs) {
  // The keys have to equal the names in kSupportEntries: the packing loop looks them up with at(),
  // which throws for a name that is not here.
  std::map<std::string, std::string> contents;
  for (const char* picture : {"Project.bmp", "Prefs.bmp", "Pass.bmp", "AddPass.bmp", "def.avi"})
    contents[picture] = ReadWhole(inputs.picture_dir / picture);
  contents["[@@]header"] = ReadWhole(inputs.viewer);
  contents["defaultlic"] = ReadWhole(inputs.licence);
  contents["2"] = SupportManifest(inputs.version);
  contents["[@@]Support"] = ReadWhole(inputs.installer);
  return contents;
}

// Removes a file, if there is one, when it goes out of scope.
class FileRemover {
 public:
  explicit FileRemover(std::filesystem::path path) : path_(std::move(path)) {}
  FileRemover(const FileRemover&) = delete;
  FileRemover& operator=(const FileRemover&) = delete;
  ~FileRemover() {
    // The error_code overload reports failure without throwing, as a destructor must. After a
    // successful rename there is nothing left to remove, which is no error.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace

std::string SupportManifest(const std::string& version) {
  std::string text = "Quorvex " + version + " support archive\r\n";
  for (const SupportEntry& entry : kSupportEntries)
    text += std::string(entry.name) + "\t" + entry.holds + "\r\n";
  return text;
}

void WriteSupportArchive(const SupportArchiveInputs& inputs, const std::filesystem::path& output) {
  const std::map<std::string, std::string> contents = EntryContents(inputs);

  // The archive is built beside its destination and moved there when whole.
  std::filesystem::path partial = output;
  // Appended to the whole file name, so "a.dat" gives "a.dat.partial" in the same directory, where
  // a rename can replace the old archive in one step.
  partial += ".partial";
  std::filesystem::remove(partial);
  const FileRemover cleanup(partial);

  SetArchiveSignatures(SupportSignatures);
  {
    // The inner block destroys the writer before the rename, so it is no longer at work on the
    // file being moved.
    TZipWriter writer;
    writer.PackLevel = 9;
    writer.SetStorePaths(true);  // the names are taken whole
    writer.DoProcessMessages = false;
    writer.SetZipName(partial.string());
    for (const SupportEntry& entry : kSupportEntries) {
      MemoryStream data(contents.at(entry.name));
      if (writer.AddFromStream(&data, entry.name) != 1)
        throw std::runtime_error(std::string("Could not add ") + entry.name + " to " +
                                 output.string());
    }
  }
  std::filesystem::rename(partial, output);
}

}  // namespace quorvex
