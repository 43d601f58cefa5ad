// Feeds arbitrary bytes to the archive reader as an archive file under the
// standard signatures, in both modes for a file without an end record, and
// extracts every entry into memory. The engine may refuse the input with its
// exceptions; anything else it does (a crash, a sanitizer report, a hang,
// unbounded memory) is a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

#include "archive/signatures.h"
#include "archive/zip_reader.h"
#include "platform/memory_stream.h"

namespace {

// A private folder for the input file, removed when the fuzzer exits.
class InputFile {
 public:
  InputFile() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/archive-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    directory_ = pattern;
    path_ = directory_ + "/input.zip";
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() {
    unlink(path_.c_str());
    rmdir(directory_.c_str());
  }

  const std::string& Write(const uint8_t* data, size_t size) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) std::abort();
    return path_;
  }

 private:
  std::string directory_;
  std::string path_;
};

void ReadWhole(const std::string& path, quorvex::TIncompleteZipMode mode) {
  quorvex::TZipReader reader;
  reader.IncompleteZipMode = mode;
  reader.Password = "password";
  reader.SetZipName(path);
  try {
    reader.OpenArchive();
    reader.ZipComment();
    for (int i = 0; i < reader.EntryCount(); ++i) reader.EntryComment(i);
    quorvex::MemoryStream out;
    reader.DoAll = true;
    reader.ExtractToStream(&out, "*");
  } catch (const std::exception&) {
    // A refused archive: the documented outcome for bad input.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static InputFile input;
  quorvex::SetArchiveSignatures(quorvex::StandardSignatures);
  const std::string& path = input.Write(data, size);
  ReadWhole(path, quorvex::TIncompleteZipMode::izAssumeMulti);
  ReadWhole(path, quorvex::TIncompleteZipMode::izAssumeBad);
  return 0;
}
