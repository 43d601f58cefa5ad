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

// The backslash form of a native path ("/" becomes "\").
std::string StoredFormOfPath(std::string_view path);

// How the writer names what it adds.
struct StoredNameRule {
  bool store_paths = false;     // keep a directory part at all
  bool relative_paths = false;  // take it relative to root_dir
  bool store_volumes = false;   // keep the leading "\" of the directory part
  std::string root_dir;         // backslash form, ending with "\", or empty
};

// The stored name of `path` (backslash form; a trailing "\" names a
// directory entry, whose file name part is empty): its last component, after
// a directory part that the rule keeps, makes relative to root_dir and strips
// of its leading "\". Paths are native: no drive letter or "\\server\share"
// is recognised, so a folder named "a:" is a folder like any other.
StoredNameParts StoredNameFor(std::string_view path, const StoredNameRule& rule);

// Whether `parts`, the stored name StoredNameFor gave for the backslash form
// of the native `native_path`, keeps the path's file and folder names whole:
// false when a name it takes holds a "\", which the stored name would read as
// a directory separator.
bool KeepsNativeNames(std::string_view native_path, const StoredNameParts& parts);

}  // namespace quorvex
