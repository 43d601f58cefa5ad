// quorvexc zip assemble: an archive joined behind a program.
#include "archive/zip_writer.h"
#include "cli/zip_invocation.h"

namespace quorvex {

void RunZipAssemble(const ZipInvocation& call) {
  if (call.Archive().find_first_not_of(' ') == std::string::npos) {
    throw UsageError("ARCHIVE is blank");
  }
  TZipWriter writer;
  call.PrepareReader(writer);
  writer.AssembleExecutable(call.arguments.Operands()[1]);
  call.out << ExecutableNameFor(writer.ZipName()) << '\n';
}

}  // namespace quorvex
