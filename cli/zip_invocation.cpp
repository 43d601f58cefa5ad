/*
 * Setup and checks shared by the zip commands. A command first has its reader prepared with the
 * archive's name and password, and one that changes entries can then have the same reader refuse
 * an archive that does not begin at its file's first byte.
 */
#include "cli/zip_invocation.h"

#include <stdexcept>

#include "cli/password_file.h"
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
  // A missing archive passes before anything is opened.
  if (!FileExists(Archive())) return;
  reader.OpenArchive();
  // An archive starting at byte 0 is bare; one starting at 4096 has 4096 other bytes before it.
  const bool behind = reader.ArchiveStart() > 0;
  if (behind) {
    throw std::runtime_error(Archive() +
                             " is a program with an archive behind it; changing its entries "
                             "would strip the program: edit the archive before it is assembled");
  }
}

}  // namespace quorvex
