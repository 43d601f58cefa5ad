#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "project/line_list.h"

// What a compile adds, decided before anything is written: the files of the
// web directory's tree that can be stored, the files passed over with their
// reasons, and the protected pages, each found by the file it resolves to.
namespace quorvex {

// The deepest folder below the web directory that a compile walks into.
inline constexpr int kMaxSiteDepth = 20;

// A file or folder of the site that the compile does not add, and why.
struct PassedOverFile {
  std::string path;
  std::string reason;
};

// A protected page as the compile stores it.
struct PlannedPage {
  std::string listed;      // the page as the project lists it
  std::string file;        // the web directory followed by the page's relative path
  std::string entry_name;  // its stored name: relative to the web directory, "\" separators
  std::string password;
};

struct SitePlan {
  // Every file to add, in walk order: the web directory's text followed by the
  // file's path relative to it (a link keeps its own name).
  std::vector<std::string> files;
  std::vector<PassedOverFile> passed_over;
  std::vector<PlannedPage> pages;  // in the project's order
};

// A site that cannot be compiled as it is; the message names the file.
class SitePlanError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Walks the web directory `web_dir` (depth first, folders in listing order,
// folders whose names begin with "." not entered) and plans the compile of
// the protected pages `pages` with their `passwords` (parallel lists).
//
// Every protected page must resolve to a readable file inside the resolved
// web directory that the walk reaches under its own name, and no other name
// in the site may reach the same file (a link or a second hard link): a
// protected page is stored once, encrypted, or the plan fails. A link that
// leads out of the site, a link back into a folder that contains it, a
// broken link, an unreadable file or folder, anything that is no regular file
// or folder, a name holding "\" and a name that differs from an earlier one
// only in letter case are passed over with their reason. A file in the web
// directory itself named like an entry the compile writes ("WebPrefs",
// "Pages", "def.avi", in any letter case) fails the plan.
// Throws SitePlanError.
SitePlan PlanSite(std::string_view web_dir, const LineList& pages, const LineList& passwords);

}  // namespace quorvex
