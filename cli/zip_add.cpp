// quorvexc zip add: files from disk as entries.
#include <optional>
#include <stdexcept>

#include "archive/ascii.h"
#include "archive/zip_writer.h"
#include "cli/entry_options.h"
#include "cli/terminal_text.h"
#include "cli/zip_invocation.h"
#include "platform/file_stream.h"

namespace quorvex {
namespace {

// The program's writer replaces entries; the engine's own default updates.
TZipAction ActionNamed(const std::optional<std::string>& name) {
  if (!name || *name == "replace") return TZipAction::zaReplace;
  if (*name == "update") return TZipAction::zaUpdate;
  if (*name == "freshen") return TZipAction::zaFreshen;
  throw UsageError("--action takes replace, update or freshen, not '" + *name + "'");
}

// The system's reason why `path` cannot be opened, asked again now that the
// writer has passed over it ("Cannot open PATH: reason").
std::string WhyUnreadable(const std::string& path) {
  // The probe is opened just for the error it may throw. The text after the block serves when the
  // open succeeds this time, as the file may have changed since the writer tried it.
  try {
    FileStream probe(path, FileStream::Mode::kRead);
  } catch (const FileError& error) {
    return error.what();
  }
  return "Cannot read " + path;
}

std::string Entries(int count) {
  return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

}  // namespace

void RunZipAdd(const ZipInvocation& call) {
  if (TrimmedBlanks(call.Archive()).empty()) {
    throw UsageError("ARCHIVE is blank");
  }
  TZipWriter writer;
  writer.ZipAction = ActionNamed(call.arguments.Value("action"));
  writer.PackLevel = PackLevelOf(call.arguments.Value("level"));
  call.PrepareReader(writer);
  // Set after PrepareReader, because the choice of cipher depends on whether writer.Password is
  // filled by then.
  writer.Cipher = EntryCipherOf(call.arguments.Value("encryption"), !writer.Password.empty());
  call.RefuseAssembledProgram(writer);
  if (const auto root = call.arguments.Value("root")) writer.SetRootDir(*root);
  writer.Recurse = call.arguments.Has("recurse");
  writer.SetStorePaths(call.arguments.Has("store-paths"));
  if (call.arguments.Has("relative")) writer.SetRelativePaths(true);
  const std::vector<std::string>& operands = call.arguments.Operands();
  // Operand 0 is ARCHIVE, so the files start at 1.
  for (size_t i = 1; i < operands.size(); ++i) {
    if (operands[i].empty()) throw UsageError("FILE is empty");
    writer.FilesList.push_back(operands[i]);
  }

  // Set by the callbacks below while AddFiles runs. They hold it and tell by reference, so both
  // must be declared here and outlive that call.
  bool failed = false;
  const auto tell = [&call](const std::string& message) {
    call.err << "quorvexc: " << MessageLine(message + "; not added to " + call.Archive()) << '\n';
  };
  writer.OnNoSuchFile = [&](TZipWriter&, const std::string& name) {
    tell(name + ": no such file");
    failed = true;
  };
  // Other reasons are passed over without a message. A taken entry name is told but leaves failed
  // as it is, so on its own it does not change the exit status.
  writer.OnSkippingFile = [&](TZipReader&, int reason, const std::string& path, int, bool&) {
    if (reason == kSkipSourceUnreadable) {
      tell(WhyUnreadable(path));
      failed = true;
    } else if (reason == kSkipUnstorableName) {
      tell(path + ": its name holds a \\, which would split it into folders in the archive");
      failed = true;
    } else if (reason == kSkipTargetExists) {
      tell(path + ": another file was added under its entry name");
    }
  };
  // The callbacks have to be in place before this call, which does the work; a file left out does
  // not stop the others.
  const int added = writer.AddFiles();
  call.out << "added " << Entries(added) << '\n';
  // Thrown after the count is printed. Each problem already has its line on standard error, so
  // RunCommand turns this into kExitFailure without writing another.
  if (failed) throw ReportedFailure();
}

}  // namespace quorvex
