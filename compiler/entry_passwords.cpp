#include "compiler/entry_passwords.h"

#include <utility>

#include "archive/ascii.h"

namespace quorvex {

ScopedEntryPasswords::ScopedEntryPasswords(TZipWriter& zip, const SitePlan& plan,
                                           std::string others)
    : zip_(zip), others_(std::move(others)) {
  for (const PlannedPage& page : plan.pages) {
    pages_.emplace(AsciiLowered(page.entry_name), page.password);
  }
  saved_start_ = zip_.OnStartZip;
  zip_.OnStartZip = [this](TZipWriter& sender, const std::string& fname, TZipHeaderInfo& header,
                           bool& skip) {
    if (saved_start_) saved_start_(sender, fname, header, skip);
    // Set after the handler before, which pumps: nothing that runs meanwhile
    // can change the password the entry is written with.
    zip_.Password = PasswordFor(header.StoredName());
  };
}

ScopedEntryPasswords::~ScopedEntryPasswords() {
  zip_.OnStartZip = std::move(saved_start_);
  zip_.Password.clear();
}

const std::string& ScopedEntryPasswords::PasswordFor(const std::string& stored_name) const {
  const auto page = pages_.find(AsciiLowered(stored_name));
  return page == pages_.end() ? others_ : page->second;
}

}  // namespace quorvex
