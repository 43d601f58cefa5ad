// Joining an archive behind a program: the self-contained executable.
#include <optional>

#include "archive/ascii.h"
#include "archive/writer_run.h"
#include "archive/zip_errors.h"
#include "archive/zip_writer.h"
#include "platform/file_system.h"

namespace quorvex {

void TZipWriter::AssembleExecutable(const std::string& stub_path) {
  if (TrimmedBlanks(ZipName()).empty()) return;
  std::optional<FileStream> stub;
  try {
    stub.emplace(stub_path, FileStream::Mode::kRead);
  } catch (const FileError& error) {
    throw FileError(MessageAbout("Cannot open file", stub_path, error.Code()), error.Code());
  }
  const std::string output = ExecutableNameFor(ZipName());
  const bool keep_open = KeepZipOpen;
  KeepZipOpen = true;
  Run run;
  run.assembling = true;
  run.output_name = output;
  auto restore = [&] {
    KeepZipOpen = keep_open;
    if (!KeepZipOpen) CloseFile();
  };
  try {
    OpenAndLoad();
    StartFromExistingArchive(run);
    // A program may always be run, whatever file it replaces.
    run.StartOutput(output, ExecutablePermissions(), ExecutablePermissions());
    // The stub comes first, unchanged: every offset then counts it.
    for (size_t n; (n = stub->Read(run.buffer.data(), run.buffer.size())) > 0;) {
      if (run.out->Write(run.buffer.data(), n) != n) run.ShortWrite();
    }
    TSortedZip& directory = Directory();
    for (size_t i = 0; i < directory.Count(); ++i) {
      TZipHeaderInfo entry = directory[i];
      if (entry.CommentLength != 0 && !entry.Comment().has_value()) {
        entry.SetComment(ReadEntryComment(entry));
      }
      CopyEntry(run, entry);
    }
    FinishArchive(run);
    run.PutInPlace();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

}  // namespace quorvex
