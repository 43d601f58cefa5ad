#include "cli/zip_invocation.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "archive/byte_order.h"
#include "archive/signatures.h"
#include "cli/password_file.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"

namespace quorvex {

std::string ZipInvocation::OperandsFrom(size_t first) const {
  std::string text;
  for (size_t i = first; i < arguments.Operands().size(); ++i) {
    text += (i == first ? "" : " ") + arguments.Operands()[i];
  }
  return text;
}

void ZipInvocation::PrepareReader(TZipReader& reader) const {
  reader.IncompleteZipMode = TIncompleteZipMode::izAssumeNotAZip;
  reader.SetZipName(Archive());
  if (const auto path = arguments.Value("password-file")) reader.Password = ReadPasswordFile(*path);
}

void ZipInvocation::RefuseAssembledProgram(TZipReader& reader) const {
  if (!FileExists(Archive())) return;
  reader.OpenArchive();
  bool behind = false;
  if (reader.EntryCount() == 0) {
    // An archive without entries is its end record alone, or an empty file.
    FileStream file(Archive(), FileStream::Mode::kRead);
    std::array<uint8_t, 4> start{};
    const size_t read = file.Read(start.data(), start.size());
    behind = read != 0 && (read != start.size() || GetU32(start.data()) != ArchiveSignatures().end);
  } else {
    int64_t first = reader.Entry(0).LocalHeaderOffset;
    for (int i = 1; i < reader.EntryCount(); ++i) {
      first = std::min(first, reader.Entry(i).LocalHeaderOffset);
    }
    behind = first != 0;
  }
  if (behind) {
    throw std::runtime_error(Archive() +
                             " is a program with an archive behind it; changing its entries "
                             "would strip the program: edit the archive before it is assembled");
  }
}

}  // namespace quorvex
