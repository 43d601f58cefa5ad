// quorvexc zip assemble: an archive joined behind a program.
#include "archive/ascii.h"
#include "archive/zip_writer.h"
#include "cli/terminal_text.h"
#include "cli/zip_invocation.h"

namespace quorvex {

void RunZipAssemble(const ZipInvocation& call) {
  if (TrimmedBlanks(call.Archive()).empty()) {
    throw UsageError("ARCHIVE is blank");
  }
  TZipWriter writer;
  call.PrepareReader(writer);
  writer.AssembleExecutable(call.arguments.Operands()[1]);
  call.out << ListedName(ExecutableNameFor(writer.ZipName()), IsTerminal(call.out)) << '\n';
}

}  // namespace quorvex
