#pragma once

#include <string>

namespace quorvex {

// The data file of a program compiled with a separate data file: the
// program's path with ".dat" appended, whatever extension the program has
// ("harbour-lane" gives "harbour-lane.dat", "site.exe" gives
// "site.exe.dat"). The data file is the site's archive alone (offsets count
// from its first byte); the program is the viewer with nothing behind it, and
// finds its data file by this rule from its own path.
inline std::string SiteDataFileFor(const std::string& program_path) {
  return program_path + ".dat";
}

}  // namespace quorvex
