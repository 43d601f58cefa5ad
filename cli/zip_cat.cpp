// quorvexc zip cat: the data of an entry on standard output.
#include <stdexcept>

#include "archive/stored_name.h"
#include "cli/entry_failures.h"
#include "cli/ostream_target.h"
#include "cli/zip_invocation.h"

namespace quorvex {

void RunZipCat(const ZipInvocation& call) {
  TZipReader reader;
  call.PrepareReader(reader);
  EntryFailures failures(reader);
  const std::string& name = call.arguments.Operands()[1];
  // Written as it unpacks: memory stays bounded whatever the entry's size.
  OstreamTarget target(call.out);
  if (reader.ExtractToStream(&target, StoredFormOfPath(name)) > 0) {
    if (!target.Flush()) throw std::runtime_error("Cannot write to standard output");
    return;
  }
  target.Discard();
  if (!failures.Empty()) throw std::runtime_error(Describe(failures.List().front()));
  throw std::runtime_error("No file entry matches " + name);
}

}  // namespace quorvex
