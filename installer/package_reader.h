#pragma once

#include <string>

#include "archive/zip_reader.h"
#include "project/settings_list.h"

namespace quorvex::setup {

// The contents of an installation package, read from the archive behind the
// installer program or, when it holds none, from "Setup.dat" beside it.
// Installs ProjectSignatures. Throws InstallError when neither holds a
// package.
class PackageReader {
 public:
  explicit PackageReader(const std::string& program_path);

  // The installer's settings (the entry "Setup").
  const SettingsList& Settings() const { return settings_; }
  bool Has(const char* entry) const;
  // The entry's bytes as text; throws InstallError when it cannot be read.
  std::string Text(const char* entry);
  // Writes the entry to a new file at `path` with `mode`, decrypting it with
  // `password`; false (and no file) when the password is wrong or the entry
  // is damaged.
  bool ExtractTo(const char* entry, const std::string& path, mode_t mode,
                 const std::string& password);

 private:
  std::string archive_path_;
  TZipReader reader_;
  SettingsList settings_;
};

}  // namespace quorvex::setup
