// quorvexc zip test: every entry extracted to nowhere, its CRC checked.
#include <optional>
#include <stdexcept>

#include "archive/stored_name.h"
#include "cli/discard_stream.h"
#include "cli/entry_failures.h"
#include "cli/terminal_text.h"
#include "cli/zip_invocation.h"

namespace quorvex {
namespace {

bool IsFile(const TZipHeaderInfo& entry) { return !entry.FileName().empty(); }

// The first entry from `index` on that holds a file; -1 when there is none.
int NextFile(const TZipReader& reader, int index) {
  for (; index < reader.EntryCount(); ++index) {
    if (IsFile(reader.Entry(index))) return index;
  }
  return -1;
}

int FileCount(const TZipReader& reader, int from) {
  int count = 0;
  for (int i = from; i < reader.EntryCount(); ++i) count += IsFile(reader.Entry(i)) ? 1 : 0;
  return count;
}

std::string Entries(int count) {
  return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

}  // namespace

void RunZipTest(const ZipInvocation& call) {
  TZipReader reader;
  call.PrepareReader(reader);
  reader.OpenArchive();

  EntryFailures failures(reader);
  int started = -1;  // the entry the reader began last
  int passed = -1;   // the entry that passed last
  reader.OnStartUnZip = [&](TZipReader&, int index, std::string&, bool&) { started = index; };
  reader.OnEndUnZip = [&](TZipReader&, int index, const std::string&) { passed = index; };
  DiscardStream nowhere;
  std::optional<int> stopped_at;
  try {
    reader.ExtractToStream(&nowhere, "*");
  } catch (const std::exception& error) {
    // An error that ends the run belongs to the entry begun and not finished,
    // else to the next one: it failed before that one could begin.
    const bool finished =
        started >= 0 &&
        (passed == started || (!failures.Empty() && failures.List().back().index == started));
    const int culprit = NextFile(reader, started < 0 ? 0 : started + (finished ? 1 : 0));
    if (culprit < 0) throw;
    failures.Add(culprit, error.what());
    stopped_at = culprit;
  }

  if (failures.Empty()) return;
  for (const EntryFailure& failure : failures.List()) {
    call.out << MessageLine(Describe(failure)) << '\n';
  }
  std::string summary = Entries(static_cast<int>(failures.List().size())) + " of " +
                        std::to_string(FileCount(reader, 0)) + " failed the test";
  if (stopped_at) {
    const int untested = FileCount(reader, *stopped_at + 1);
    if (untested > 0) {
      summary += "; it stopped at " + StoredNameToDisk(reader.Entry(*stopped_at).StoredName()) +
                 " and did not test the " + Entries(untested) + " after it";
    }
  }
  throw std::runtime_error(summary);
}

}  // namespace quorvex
