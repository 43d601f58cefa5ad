#pragma once

#include <string>
#include <vector>

#include "archive/zip_reader.h"

namespace quorvex {

// An entry an extraction passed over, and why.
struct EntryFailure {
  int index = 0;     // in the reader's order
  std::string name;  // stored name with "/"
  std::string reason;
};

// Records, from the reader's events, the entries that extractions pass over:
// a wrong or missing password, a CRC that does not match (or a compression
// method the reader does not know), a file that cannot be created. Sets
// OnSkippingFile and OnBadCRC for its lifetime. `reader` must outlive it.
class EntryFailures {
 public:
  explicit EntryFailures(TZipReader& reader);
  EntryFailures(const EntryFailures&) = delete;
  EntryFailures& operator=(const EntryFailures&) = delete;
  ~EntryFailures();

  const std::vector<EntryFailure>& List() const { return failures_; }
  bool Empty() const { return failures_.empty(); }
  // Adds a failure found otherwise, e.g. an error that ended the extraction.
  void Add(int index, std::string reason);

 private:
  TZipReader& reader_;
  std::vector<EntryFailure> failures_;
};

// "NAME: reason", as one line of a report.
std::string Describe(const EntryFailure& failure);

}  // namespace quorvex
