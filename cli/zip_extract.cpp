// quorvexc zip extract: entries to files under a directory.
#include <stdexcept>

#include "archive/stored_name.h"
#include "cli/entry_failures.h"
#include "cli/zip_invocation.h"

namespace quorvex {

void RunZipExtract(const ZipInvocation& call) {
  const std::vector<std::string>& operands = call.arguments.Operands();
  const std::string& dest_dir = operands[1];
  if (dest_dir.empty()) throw UsageError("DESTDIR is empty");
  const bool all = operands.size() == 2;

  TZipReader reader;
  call.PrepareReader(reader);
  reader.SetDestDir(dest_dir);
  reader.RecreateDirs = true;
  reader.OverwriteMode = TUZOverwriteMode::Always;
  reader.DoAll = all;
  for (size_t i = 2; i < operands.size(); ++i) {
    reader.FilesList.push_back(StoredFormOfPath(operands[i]));
  }
  EntryFailures failures(reader);
  reader.ExtractFiles();

  if (!failures.Empty()) {
    std::string report;
    for (const EntryFailure& failure : failures.List()) {
      report += (report.empty() ? "" : "; ") + Describe(failure);
    }
    throw std::runtime_error("Not extracted: " + report);
  }
  bool matched = all;
  for (int i = 0; i < reader.EntryCount() && !matched; ++i) {
    matched = reader.Entry(i).MarkedForExtract;
  }
  if (!matched) throw std::runtime_error("No entry matches " + call.OperandsFrom(2));
}

}  // namespace quorvex
