#pragma once

#include <string>
#include <unordered_map>

#include "archive/zip_writer.h"
#include "compiler/site_plan.h"

namespace quorvex {

// The password of each entry of the site's run, chosen as the writer starts
// the entry (OnStartZip), before any of its data is read: a protected page of
// `plan` gets its own, any other entry `others` (empty: stored in the clear).
// The writer encrypts every block in memory before it writes it, so a
// protected page is encrypted the first time it is written and its plain text
// never reaches the archive or any file beside it. Pages are known by their
// stored names, letter case ignored, as the viewer finds them.
//
// While it lives it wraps the writer's OnStartZip (the handler bound before
// still runs first); when it goes it puts that handler back and clears
// Password. REQUIRES: `zip` outlives this object.
class ScopedEntryPasswords {
 public:
  ScopedEntryPasswords(TZipWriter& zip, const SitePlan& plan, std::string others);
  ScopedEntryPasswords(const ScopedEntryPasswords&) = delete;
  ScopedEntryPasswords& operator=(const ScopedEntryPasswords&) = delete;
  ~ScopedEntryPasswords();

 private:
  const std::string& PasswordFor(const std::string& stored_name) const;

  TZipWriter& zip_;
  std::unordered_map<std::string, std::string> pages_;  // lowered stored name -> password
  std::string others_;
  decltype(TZipWriter::OnStartZip) saved_start_;
};

}  // namespace quorvex
