#pragma once

#include <string>

namespace quorvex {

// True when a file at `path`, which need not exist, lies inside the existing
// directory `directory`, at any depth: the folders on its way, with links,
// "." and ".." followed, reach `directory` (compared by device and inode,
// never as text). The last component of `path` itself is not followed: a
// file written there replaces what the name holds, even a link.
bool LiesInside(const std::string& path, const std::string& directory);

}  // namespace quorvex
