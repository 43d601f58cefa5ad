#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "viewer/mapped_file.h"
#include "viewer/site_entry.h"

namespace quorvex::viewer {

// The file holds no site archive at its end (a program alone, or a foreign
// file).
class NoSiteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file ends in a site archive that cannot be served whole.
class DamagedSiteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A compiled site: the archive (ProjectSignatures) at the end of a program
// file, or a data file that is the archive alone (its offsets then count from
// its first byte, as they count from the program's first byte when the
// archive is behind the program). Either is mapped once and checked whole
// before anything is served, in the same way. Its
// "WebPrefs", "def.avi" and "Pages" entries are control entries; every other
// entry is a file of the site, found by NameKey. A page listed in "Pages" is
// encrypted with its own password; when "WebPrefs" is encrypted (a whole-site
// password) every other file is encrypted with the site's password, else
// stored plain. Encrypted entries use AES (AE-2) or, in programs compiled
// before it, the traditional cipher. Entries are served straight from the
// mapping. Thread-safe after construction.
class SiteArchive {
 public:
  // Maps `path` and reads its directory with the archive reader. Throws
  // NoSiteError or DamagedSiteError with the reason (not naming the file),
  // std::runtime_error when the file cannot be read. Installs
  // ProjectSignatures for the process.
  explicit SiteArchive(const std::string& path);

  // A file of the site by its key; nullptr when there is none.
  const SiteEntry* Find(std::string_view key) const;

  // The settings entry, encrypted when the whole site has a password.
  const SiteEntry& WebPrefs() const { return entries_[web_prefs_]; }
  // The settings' text, read while loading; none when "WebPrefs" is encrypted.
  const std::optional<std::string>& PlainWebPrefs() const { return plain_web_prefs_; }
  // The files encrypted with the whole site's password (every file but the
  // protected pages); empty when the site has no such password.
  const std::vector<const SiteEntry*>& SitePasswordFiles() const { return site_password_files_; }
  // True when a page of the site has a password of its own.
  bool HasProtectedPages() const { return has_protected_pages_; }
  // The animation's bytes; none when "def.avi" is damaged.
  const std::optional<std::string>& Animation() const { return animation_; }

  // True when an unencrypted entry's data is whole (size and CRC). Checked on
  // first use and remembered, so that damaged data is never sent.
  bool Intact(const SiteEntry& entry) const;

 private:
  void ReadDirectory(const std::string& path);
  void ReadControlEntries();

  MappedFile file_;
  std::vector<SiteEntry> entries_;
  std::unordered_map<std::string, size_t> by_key_;
  size_t web_prefs_ = 0;
  std::optional<std::string> plain_web_prefs_;
  std::optional<std::string> animation_;
  std::vector<const SiteEntry*> site_password_files_;
  bool has_protected_pages_ = false;
  // Per entry: 0 not yet checked, 1 intact, -1 damaged.
  std::unique_ptr<std::atomic<int>[]> intact_;
};

}  // namespace quorvex::viewer
