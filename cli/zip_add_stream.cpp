// quorvexc zip add-stream: standard input as one entry.
#include <array>
#include <stdexcept>

#include "archive/stored_name.h"
#include "archive/zip_writer.h"
#include "cli/entry_options.h"
#include "cli/zip_invocation.h"
#include "platform/memory_stream.h"

namespace quorvex {
namespace {

void ReadAll(std::istream& in, MemoryStream& data) {
  std::array<char, 64 * 1024> block{};
  // The last read usually comes up short and sets eof and fail, so its bytes are written before
  // the stream is tested again: 100000 bytes arrive as 65536 and then 34464.
  while (in) {
    in.read(block.data(), block.size());
    data.Write(block.data(), static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) throw std::runtime_error("Cannot read standard input");
}

}  // namespace

void RunZipAddStream(const ZipInvocation& call) {
  const std::string& name = call.arguments.Operands()[1];
  // An empty name is refused here too, since the search then finds nothing.
  if (name.find_first_not_of(' ') == std::string::npos) throw UsageError("NAME is blank");
  TZipWriter writer;
  writer.PackLevel = PackLevelOf(call.arguments.Value("level"));
  call.PrepareReader(writer);
  writer.Cipher = EntryCipherOf(call.arguments.Value("encryption"), !writer.Password.empty());
  call.RefuseAssembledProgram(writer);
  writer.SetStorePaths(true);  // NAME is the whole stored name, directories included

  // Standard input is held in memory whole, so a read error throws before AddFromStream is called.
  MemoryStream data;
  ReadAll(call.in, data);
  if (writer.AddFromStream(&data, StoredFormOfPath(name)) != 1) {
    throw std::runtime_error("Could not add " + name);
  }
}

}  // namespace quorvex
