#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// An INI file in the manner of the private profile functions: "[Section]"
// lines open sections, "Key=Value" lines hold values, and section names and
// keys compare without regard to ASCII letter case, the first match winning.
// Spaces and tabs around names and values are not part of them. Every other
// line, and every section and key the program does not touch, is kept as it
// is when the file is written back.
class IniFile {
 public:
  IniFile() = default;
  // Parses `text`; lines end with LF or CR LF.
  explicit IniFile(std::string_view text);

  // The file at `path`; an empty file when there is none (or its status
  // cannot be read). Throws FileError when it exists but cannot be read.
  static IniFile Load(const std::string& path);

  // The value of `key` in `section`, or none when either is missing.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  // Sets `key` in `section`, adding the section and the key when missing.
  // Throws std::invalid_argument for a value that holds CR or LF, which no
  // line could carry.
  void SetValue(std::string_view section, std::string_view key, std::string_view value);

  // The file's text, each line ended by LF.
  std::string Text() const;
  // Replaces the file at `path` atomically (a new file written beside it and
  // put in place whole, platform/staged_file.h), creating its directory when
  // missing. A file that
  // exists keeps its permission bits; a new one is readable and writable by
  // its owner only. A symbolic link at `path` is followed. Throws FileError.
  void Save(const std::string& path) const;

 private:
  // Index of the line that opens `section`, if any.
  std::optional<size_t> FindSection(std::string_view section) const;
  // Index of the line holding `key` in the section opened at `header`.
  std::optional<size_t> FindKey(size_t header, std::string_view key) const;

  std::vector<std::string> lines_;
};

}  // namespace quorvex
