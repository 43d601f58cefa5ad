#pragma once

#include <string>
#include <string_view>

// Stored names: in memory their directory separator is a backslash, on disk a
// forward slash. Names are the bytes of the file names; no code page applies.
namespace quorvex {

struct StoredNameParts {
  std::string directory;  // empty or ends with a backslash
  std::string file_name;  // the text after the last backslash
};

// Splits an in-memory stored name after its last backslash.
StoredNameParts SplitStoredName(std::string_view name);

// The bytes written to disk for an in-memory stored name.
std::string StoredNameToDisk(std::string_view name);

// The in-memory stored name for the bytes read from disk.
std::string StoredNameFromDisk(std::string_view bytes);

}  // namespace quorvex
