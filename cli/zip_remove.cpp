// quorvexc zip remove: entries taken out of an archive.
#include <stdexcept>

#include "archive/stored_name.h"
#include "archive/zip_writer.h"
#include "cli/zip_invocation.h"

namespace quorvex {

void RunZipRemove(const ZipInvocation& call) {
  TZipWriter writer;
  call.PrepareReader(writer);
  writer.OpenArchive();  // the writer would make a missing archive; removing needs one
  call.RefuseAssembledProgram(writer);
  const std::vector<std::string>& operands = call.arguments.Operands();
  for (size_t i = 1; i < operands.size(); ++i) {
    writer.FilesList.push_back(StoredFormOfPath(operands[i]));
  }
  int removed = 0;
  writer.OnDeleteEntry = [&](TZipWriter&, const std::string&, bool&) { ++removed; };
  writer.RemoveEntries();
  if (removed == 0) throw std::runtime_error("No entry matches " + call.OperandsFrom(1));
}

}  // namespace quorvex
