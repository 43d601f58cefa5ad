#pragma once

#include <filesystem>
#include <fstream>

namespace quorvex::testing {

// A web directory and a sibling whose name begins with the web directory's:
// root/site/index.html, root/site/sub/page.html and root/site2/index.html.
inline void WriteSiteAndSibling(const std::filesystem::path& root) {
  for (const char* page : {"site/index.html", "site/sub/page.html", "site2/index.html"}) {
    std::filesystem::create_directories((root / page).parent_path());
    std::ofstream(root / page) << "<html>";
  }
}

}  // namespace quorvex::testing
