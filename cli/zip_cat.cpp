// quorvexc zip cat: the data of an entry on standard output.
#include <stdexcept>

#include "archive/stored_name.h"
#include "cli/entry_failures.h"
#include "cli/zip_invocation.h"
#include "platform/memory_stream.h"

namespace quorvex {

void RunZipCat(const ZipInvocation& call) {
  TZipReader reader;
  call.PrepareReader(reader);
  EntryFailures failures(reader);
  const std::string& name = call.arguments.Operands()[1];
  MemoryStream data;
  if (reader.ExtractToStream(&data, StoredFormOfPath(name)) > 0) {
    call.out.write(reinterpret_cast<const char*>(data.Bytes().data()),
                   static_cast<std::streamsize>(data.Bytes().size()));
    return;
  }
  if (!failures.Empty()) throw std::runtime_error(Describe(failures.List().front()));
  throw std::runtime_error("No file entry matches " + name);
}

}  // namespace quorvex
