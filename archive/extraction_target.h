#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

// Where an entry is extracted to under `dest_dir` (a native path without a
// trailing "/"; empty stands for the root). With `recreate_dirs` the entry's
// stored directory part `directory` ("\" separators) is rebuilt below
// dest_dir, less a leading `root_dir` (compared ignoring case) and less any
// leading "\" (a name such as "a:" is a folder name, not a drive); without it
// the file lands in dest_dir itself.
// Returns none when the path would leave dest_dir (a ".." component) or the
// file name is unusable ("", "." or "..").
std::optional<std::string> ExtractionTarget(std::string_view dest_dir, std::string_view directory,
                                            std::string_view file_name, bool recreate_dirs,
                                            std::string_view root_dir);

// The directory, ending with "/", that ExtractionTarget puts a file of the
// entry into; none when it would leave dest_dir.
std::optional<std::string> ExtractionDirectory(std::string_view dest_dir,
                                               std::string_view directory, bool recreate_dirs,
                                               std::string_view root_dir);

}  // namespace quorvex
