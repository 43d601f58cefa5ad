/*
 * Builds compiled sites for tests and finds its way around finished ones. BuildTestSite checks its
 * input, writes the archive in a working directory beside the output, joins it to the viewer
 * program and renames the result into place. FindEntry reads a finished program, and both
 * EntryDataSpan and RefusedPasswords rest on it. Building and finding each install
 * ProjectSignatures for the process first, so a caller that needs other signatures has to set them
 * again afterwards.
 */
#include "tests/viewer/site_fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <system_error>

#include "archive/byte_order.h"
#include "archive/signatures.h"
#include "archive/stored_name.h"
#include "archive/zip_aes.h"
#include "archive/zip_crypt.h"
#include "archive/zip_format.h"
#include "archive/zip_reader.h"
#include "archive/zip_writer.h"
#include "media/avi_writer.h"
#include "platform/file_system.h"
#include "platform/memory_stream.h"
#include "tests/support/file_bytes.h"

namespace quorvex::testing {
namespace {

namespace fs = std::filesystem;

// A fresh directory beside the output (so that the result can be renamed
// into place), removed with its contents when the object goes.
class WorkArea {
 public:
  explicit WorkArea(const fs::path& beside) {
    const fs::path parent = beside.has_parent_path() ? beside.parent_path() : fs::path(".");
    std::string pattern = (parent / ".make_test_site-XXXXXX").string();
    // mkdtemp replaces the X characters in the string itself, so path_ can be taken from pattern
    // only after the call succeeds.
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot create a working directory in " + parent.string() + ": " +
                               std::generic_category().message(errno));
    }
    path_ = pattern;
  }
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;
  ~WorkArea() {
    // The overload with an error code doesn't throw on a failed removal. The destructor also runs
    // while another exception is on its way, and a second one would end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// With values set, a pair ("ID", "5") becomes "ID=5" CR LF. Otherwise only the key is written, in
// stored form, so the page passwords in the second half of the pairs stay out of "Pages".
std::string LinesOf(const std::vector<std::pair<std::string, std::string>>& pairs, bool values) {
  std::string text;
  for (const auto& [key, value] : pairs) {
    text += values ? key + "=" + value : StoredFormOfPath(key);
    text += "\r\n";
  }
  return text;
}

void AddMemoryEntry(TZipWriter& writer, const std::string& name, std::string_view bytes,
                    const std::string& password) {
  MemoryStream stream(bytes);
  writer.Password = password;
  const int added = writer.AddFromStream(&stream, name);
  // The writer keeps its password between calls. Clearing it stops the next entry from being
  // encrypted by accident.
  writer.Password.clear();
  if (added != 1) throw std::runtime_error("cannot add the entry " + name);
}

struct FoundEntry {
  TZipHeaderInfo header;
  DataSpan span;
};

// An entry of a compiled site and where its data lies.
FoundEntry FindEntry(const fs::path& program, const std::string& stored_name) {
  SetArchiveSignatures(ProjectSignatures);
  TZipReader reader;
  reader.DoProcessMessages = false;
  reader.SetZipName(program.string());
  reader.OpenArchive();
  for (int i = 0; i < reader.EntryCount(); ++i) {
    const TZipHeaderInfo& entry = reader.Entry(i);
    if (entry.StoredName() != stored_name) continue;
    const std::vector<uint8_t> bytes = ReadFileBytes(program);
    const auto local = static_cast<size_t>(entry.LocalHeaderOffset);
    // The data follows the fixed header, the name and the extra field. A header at 1000 with a
    // 5-byte name and no extra field puts it at 1000 + 30 + 5 = 1035.
    const size_t data = local + zip_format::kLocalHeaderSize + GetU16(&bytes[local + 26]) +
                        GetU16(&bytes[local + 28]);
    return {entry, {data, static_cast<size_t>(entry.CompressedSize)}};
  }
  throw std::runtime_error("no entry " + stored_name);
}

// Reports every file the writer passes over as a failure.
void FailOnSkippedFiles(TZipWriter& writer) {
  // Throwing from the handlers turns a file that would just be left out into a failed build.
  writer.OnNoSuchFile = [](TZipWriter&, const std::string& name) {
    throw std::runtime_error(name + ": no such file");
  };
  writer.OnSkippingFile = [](TZipReader&, int, const std::string& name, int, bool&) {
    throw std::runtime_error(name + ": cannot be added");
  };
}

}  // namespace

DataSpan EntryDataSpan(const fs::path& program, const std::string& stored_name) {
  return FindEntry(program, stored_name).span;
}

std::vector<std::string> RefusedPasswords(const fs::path& program, const std::string& stored_name,
                                          int count) {
  const FoundEntry found = FindEntry(program, stored_name);
  if (!found.header.Encrypted()) throw std::runtime_error(stored_name + " is not encrypted");
  const std::vector<uint8_t> bytes = ReadFileBytes(program);
  const uint8_t check =
      EncryptionCheckByte(found.header.GeneralFlags, found.header.Crc32, found.header.DosDateTime);
  std::vector<std::string> refused;
  const auto data = bytes.begin() + static_cast<ptrdiff_t>(found.span.offset);
  // The number in the candidate goes up on each try, but the loop ends on the count of refused
  // ones. A candidate that passes the check by chance is skipped and another takes its place.
  for (int n = 0; static_cast<int>(refused.size()) < count; ++n) {
    const std::string candidate = "wrong" + std::to_string(n);
    if (found.header.Aes) {
      // AES data begins with the salt, followed by the verifier. The keys depend on this entry's
      // salt, so the refused passwords hold for this entry only.
      std::array<uint8_t, kAesSaltSize> salt;
      std::array<uint8_t, kAesVerifierSize> verifier;
      std::copy_n(data, kAesSaltSize, salt.begin());
      std::copy_n(data + kAesSaltSize, kAesVerifierSize, verifier.begin());
      if (!ZipAesKeys(candidate, salt).VerifierMatches(verifier)) refused.push_back(candidate);
      continue;
    }
    // The traditional cipher's state changes with every byte it handles, so each candidate needs a
    // new cipher and a new copy of the header.
    ZipCipher cipher(candidate);
    std::array<uint8_t, kEncryptionHeaderSize> header;
    std::copy_n(data, kEncryptionHeaderSize, header.begin());
    if (!CheckEncryptionHeader(cipher, header, check)) refused.push_back(candidate);
  }
  return refused;
}

std::vector<uint8_t> DefaultTestAnimation() {
  constexpr int kSide = 16;
  AviAnimation animation;
  animation.width = kSide;
  animation.height = kSide;
  animation.microseconds_per_frame = 125'000;
  const uint32_t colours[] = {0xCC3333, 0x33CC33, 0x3333CC, 0xCCCC33};
  for (int frame = 0; frame < 4; ++frame) {
    AviFrame picture;
    picture.pixels.assign(kSide * kSide, 0xFFFFFF);
    // A square that moves along the diagonal.
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The square moves two pixels right and down per frame. In frame 3 its last pixel is at
        // row and column 13, index 13 * 16 + 13 = 221, still inside the 256 pixels.
        picture.pixels[static_cast<size_t>((y + frame * 2) * kSide + x + frame * 2)] =
            colours[frame];
      }
    }
    animation.frames.push_back(std::move(picture));
  }
  return WriteAvi(animation, AviEncoding::kRgb24);
}

void BuildTestSite(const TestSite& site) {
  if (!DirectoryExists(site.site.string())) {
    throw std::runtime_error(site.site.string() + ": not a directory");
  }
  if (!FileExists(site.viewer.string())) {
    throw std::runtime_error(site.viewer.string() + ": no such file");
  }
  for (const auto& [page, password] : site.protect) {
    if (!FileExists((site.site / page).string())) {
      throw std::runtime_error("protected page " + page + ": no such file in the site");
    }
    if (password.empty()) throw std::runtime_error("protected page " + page + ": empty password");
  }

  SetArchiveSignatures(ProjectSignatures);
  // Declared before the writer, so it is destroyed after it. If a later step throws, the
  // unfinished files go with the directory and the output path is untouched.
  const WorkArea work(site.out);
  const std::string archive = (work.Path() / "site.web").string();
  TZipWriter writer;
  writer.DoProcessMessages = false;
  writer.PackLevel = 9;
  writer.ZipAction = TZipAction::zaReplace;
  writer.Cipher = site.cipher;
  FailOnSkippedFiles(writer);
  writer.SetZipName(archive);

  // The three control entries go in first, in this order. Only "WebPrefs" takes the site password;
  // the animation and the page list stay in the clear.
  AddMemoryEntry(writer, "WebPrefs", LinesOf(site.webprefs, true), site.site_password);
  const std::vector<uint8_t> avi = site.avi ? ReadFileBytes(*site.avi) : DefaultTestAnimation();
  AddMemoryEntry(writer, "def.avi",
                 std::string_view(reinterpret_cast<const char*>(avi.data()), avi.size()), "");
  AddMemoryEntry(writer, "Pages", LinesOf(site.protect, false), "");

  const std::string root = fs::absolute(site.site).lexically_normal().string();
  writer.SetRelativePaths(true);
  writer.SetRootDir(root);
  writer.FilesList = {root + "/*"};
  // With a whole-site password every file of the site is encrypted with it.
  writer.Password = site.site_password;
  writer.AddFiles();
  writer.Password.clear();
  // Each protected page again, encrypted with its own password: it replaces
  // its entry in place.
  for (const auto& [page, password] : site.protect) {
    writer.Password = password;
    writer.FilesList = {(fs::path(root) / page).lexically_normal().string()};
    const int added = writer.AddFiles();
    writer.Password.clear();
    if (added != 1) throw std::runtime_error("cannot encrypt protected page " + page);
  }

  writer.AssembleExecutable(site.viewer.string());
  const std::string executable = ExecutableNameFor(archive);
  // Permissions are set before the rename, so the program never appears under its final name
  // without being executable.
  SetPermissions(executable, ExecutablePermissions());
  RenameFile(executable, site.out.string());
}

}  // namespace quorvex::testing
