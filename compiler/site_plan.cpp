/*
 * Plans a compile by walking the web directory and sorting what it meets into files to add and
 * files passed over. PlanSite copies the page lists into the plan, then runs SiteWalk in a fixed
 * order: ResolvePages records the identity of each protected file, Walk compares the files it
 * meets with those, and CheckPagesFound looks for pages the walk missed. Trouble with an ordinary
 * item is noted and the walk goes on; trouble with a protected page, a control entry's name or the
 * web directory itself throws SitePlanError, and no plan is returned.
 */
#include "compiler/site_plan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "archive/ascii.h"
#include "archive/stored_name.h"
#include "compiler/site_paths.h"
#include "compiler/web_prefs.h"
#include "platform/file_system.h"
#include "project/project_files.h"

namespace quorvex {
namespace {

// A file as the file system knows it, whatever names lead to it.
struct FileId {
  // An inode number is unique only within its device, so both are compared. The ordering lets
  // FileId be a map key.
  dev_t device;
  ino_t inode;
  auto operator<=>(const FileId&) const = default;
};

FileId IdOf(const struct stat& status) { return {status.st_dev, status.st_ino}; }

std::string SystemReason(int error) { return std::strerror(error); }

// True when the resolved `path` is the resolved directory `root` or lies
// below it.
bool WithinResolved(std::string_view root, std::string_view path) {
  // The test below would fail for "/", since the character after that root already belongs to a
  // name. For other roots path[root.size()] exists, because an equal path is accepted first.
  if (root == "/") return true;
  return path == root || (path.starts_with(root) && path[root.size()] == '/');
}

// True when the file can be opened for reading now.
bool Readable(const std::string& path, int& error) {
  // O_NONBLOCK keeps the open from hanging should the path have become a pipe with no writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = errno;
    return false;
  }
  ::close(fd);
  return true;
}

std::string KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

bool IsControlEntryName(std::string_view name) {
  for (const std::string_view control : {kWebPrefsEntry, kPagesEntry, kAnimationEntry}) {
    if (AsciiEqualIgnoreCase(name, control)) return true;
  }
  return false;
}

struct FolderCloser {
  void operator()(DIR* folder) const { ::closedir(folder); }
};
using Folder = std::unique_ptr<DIR, FolderCloser>;

// A protected page, resolved before the walk.
struct ResolvedPage {
  std::string relative;  // below the resolved web directory, "/" separators
  bool found = false;    // the walk reached it under that name
};

// Walks one site into `plan_`. An object serves a single run of ResolvePages, Walk and
// CheckPagesFound, since its maps fill up on the way and are not cleared.
class SiteWalk {
 public:
  SiteWalk(std::string_view web_dir, std::string root, SitePlan& plan)
      : web_dir_(WithTrailingSeparator(web_dir)), root_(std::move(root)), plan_(plan) {}

  // Resolves the protected pages of `plan` before the walk.
  void ResolvePages();
  void Walk();
  // Fails unless the walk reached every protected page under its own name.
  void CheckPagesFound() const;

 private:
  void WalkFolder(const std::string& relative, int depth);
  void TakeItem(const std::string& relative, std::string_view name, int depth);
  void EnterFolder(const std::string& relative, const struct stat& status, int depth);
  void TakeFile(const std::string& relative, const struct stat& status);
  void PassOver(const std::string& relative, std::string reason) {
    plan_.passed_over.push_back({web_dir_ + relative, std::move(reason)});
  }

  const std::string web_dir_;  // as the project names it, ending with "/"
  const std::string root_;     // resolved
  SitePlan& plan_;
  // The index also fits `resolved_`, as ResolvePages adds one element there for each page, in the
  // same order.
  std::map<FileId, size_t> protected_;  // file -> index into plan_.pages
  std::vector<ResolvedPage> resolved_;
  std::vector<FileId> open_folders_;                            // outermost first
  std::unordered_map<std::string, std::string> lowered_names_;  // lowered -> as added
};

void SiteWalk::ResolvePages() {
  for (size_t i = 0; i < plan_.pages.size(); ++i) {
    const std::string& listed = plan_.pages[i].listed;
    const std::string page = "The protected page " + listed;
    const std::optional<std::string> resolved = RealPath(listed);
    if (!resolved) throw SitePlanError(page + " cannot be found: " + SystemReason(errno));
    if (!WithinResolved(root_, *resolved) || *resolved == root_) {
      throw SitePlanError(page + " lies outside the web directory " + web_dir_);
    }
    struct stat status {};
    if (::stat(resolved->c_str(), &status) != 0) {
      throw SitePlanError(page + " cannot be found: " + SystemReason(errno));
    }
    if (!S_ISREG(status.st_mode)) throw SitePlanError(page + " is not a file");
    int error = 0;
    if (!Readable(*resolved, error)) {
      throw SitePlanError(page + " cannot be read: " + SystemReason(error));
    }
    // emplace leaves an earlier entry alone, so `existing` leads to the page listed first. Two
    // names of one file, through a link or a hard link, count as the same page.
    const auto [existing, added] = protected_.emplace(IdOf(status), i);
    if (!added) {
      throw SitePlanError(page + " is listed twice, also as " +
                          plan_.pages[existing->second].listed);
    }
    // Cuts off the root and its separator: "/a/site" has 7 characters, so "/a/site/x/p.htm" is cut
    // at 8 and leaves "x/p.htm". The root "/" is its own separator, so there the cut is at 1.
    const std::string relative = resolved->substr(root_ == "/" ? 1 : root_.size() + 1);
    resolved_.push_back({relative});
    plan_.pages[i].file = web_dir_ + relative;
    plan_.pages[i].entry_name = StoredFormOfPath(relative);
  }
}

void SiteWalk::Walk() {
  struct stat status {};
  if (::stat(web_dir_.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    throw SitePlanError("The web directory " + web_dir_ + " cannot be read");
  }
  // The web directory counts as open, so a link inside the site back to it is not entered.
  open_folders_.push_back(IdOf(status));
  WalkFolder("", 0);
}

// `relative` is empty for the web directory and otherwise ends with "/", so names are appended as
// they are. The recursion runs through TakeItem and EnterFolder.
void SiteWalk::WalkFolder(const std::string& relative, int depth) {
  const Folder folder(::opendir((web_dir_ + relative).c_str()));
  if (!folder) {
    if (relative.empty()) {
      throw SitePlanError("The web directory " + web_dir_ +
                          " cannot be read: " + SystemReason(errno));
    }
    PassOver(relative, "the folder cannot be read: " + SystemReason(errno));
    return;
  }
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart. Items
    // read before an error stay in the plan.
    errno = 0;
    const dirent* item = ::readdir(folder.get());
    if (item == nullptr) {
      if (errno != 0) PassOver(relative, "the folder cannot be read: " + SystemReason(errno));
      return;
    }
    const std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    TakeItem(relative, name, depth);
  }
}

void SiteWalk::TakeItem(const std::string& folder, std::string_view name, int depth) {
  const std::string relative = folder + std::string(name);
  // Stored names turn "/" into "\", so a file "a\b" would share its name with the file "b" in
  // folder "a".
  if (name.find('\\') != std::string_view::npos) {
    PassOver(relative, "its name holds a \\, which separates folders in the site's names");
    return;
  }
  const std::string path = web_dir_ + relative;
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    PassOver(relative, SystemReason(errno));
    return;
  }
  if (S_ISLNK(status.st_mode)) {
    // From here `status` describes the target, so the checks below treat a link as the file or
    // folder it leads to, under the link's own name.
    if (::stat(path.c_str(), &status) != 0) {
      PassOver(relative, "a link to nothing: " + SystemReason(errno));
      return;
    }
    const std::optional<std::string> target = RealPath(path);
    if (!target) {
      PassOver(relative, "a link to nothing: " + SystemReason(errno));
      return;
    }
    if (!WithinResolved(root_, *target)) {
      PassOver(relative, "a link that leads out of the web directory; not followed");
      return;
    }
  }
  // The dot rule covers folders only; a regular file whose name begins with "." is taken like any
  // other.
  if (S_ISDIR(status.st_mode)) {
    // Folders such as ".git" are never part of the site.
    if (!name.starts_with('.')) EnterFolder(relative + "/", status, depth + 1);
    return;
  }
  if (!S_ISREG(status.st_mode)) {
    PassOver(relative, KindOf(status.st_mode));
    return;
  }
  int error = 0;
  if (!Readable(path, error)) {
    PassOver(relative, "cannot be read: " + SystemReason(error));
    return;
  }
  TakeFile(relative, status);
}

void SiteWalk::EnterFolder(const std::string& relative, const struct stat& status, int depth) {
  const FileId id = IdOf(status);
  // Only the folders on the way down to this one are compared, so a loop is stopped, while a
  // folder reached by two separate links is walked under both names.
  for (const FileId& open : open_folders_) {
    if (open == id) {
      PassOver(relative, "a link to a folder that holds it; not followed");
      return;
    }
  }
  // A folder at depth 20 is still walked, one at 21 is not.
  if (depth > kMaxSiteDepth) {
    PassOver(relative, "lies more than " + std::to_string(kMaxSiteDepth) +
                           " folders below the web directory");
    return;
  }
  open_folders_.push_back(id);
  WalkFolder(relative, depth);
  open_folders_.pop_back();
}

void SiteWalk::TakeFile(const std::string& relative, const struct stat& status) {
  const std::string path = web_dir_ + relative;
  if (relative.find('/') == std::string::npos && IsControlEntryName(relative)) {
    throw SitePlanError("The site's file " + path +
                        " has the name of an entry the compile writes itself; rename it");
  }
  const auto page = protected_.find(IdOf(status));
  const bool is_page = page != protected_.end();
  if (is_page) {
    ResolvedPage& resolved = resolved_[page->second];
    // The same file under a second name would be stored again as an ordinary entry. With "x/p.htm"
    // protected, a link "q.htm" to it stops the plan, even when the project lists the page as
    // "q.htm".
    if (relative != resolved.relative) {
      throw SitePlanError("The site's file " + path + " is another name for the protected page " +
                          plan_.pages[page->second].listed +
                          " (a link to it); it would be stored without the page's password. "
                          "Remove it from the web directory");
    }
    resolved.found = true;
  }
  // The viewer finds files by name whatever their letter case.
  const auto [earlier, added] = lowered_names_.emplace(AsciiLowered(relative), relative);
  if (!added) {
    // `is_page` covers a protected page met second; one met first is recognised by the relative
    // path it was added under.
    const bool earlier_protected = std::any_of(
        resolved_.begin(), resolved_.end(),
        [&](const ResolvedPage& resolved) { return resolved.relative == earlier->second; });
    if (is_page || earlier_protected) {
      throw SitePlanError("The site's files " + web_dir_ + earlier->second + " and " + path +
                          " differ only in letter case, and one is a protected page; rename one");
    }
    PassOver(relative, "its name differs from " + web_dir_ + earlier->second +
                           " only in letter case, which the viewer cannot tell apart");
    return;
  }
  plan_.files.push_back(path);
}

void SiteWalk::CheckPagesFound() const {
  for (size_t i = 0; i < resolved_.size(); ++i) {
    if (!resolved_[i].found) {
      throw SitePlanError("The protected page " + plan_.pages[i].listed +
                          " is not among the files the compile adds from the web directory " +
                          web_dir_ + " (it lies in a hidden or too deep folder)");
    }
  }
}

}  // namespace

SitePlan PlanSite(std::string_view web_dir, const LineList& pages, const LineList& passwords) {
  SitePlan plan;
  // `passwords` must have at least as many lines as `pages`, since both are read by the same
  // index.
  for (int i = 0; i < pages.Count(); ++i) {
    plan.pages.push_back(
        {.listed = pages[i], .file = "", .entry_name = "", .password = passwords[i]});
  }
  const std::optional<std::string> root = RealPath(WithTrailingSeparator(web_dir));
  if (!root) {
    throw SitePlanError("The web directory " + std::string(web_dir) +
                        " cannot be found: " + SystemReason(errno));
  }
  SiteWalk walk(web_dir, *root, plan);
  // The identities must be known before the walk, or TakeFile would take a protected page for an
  // ordinary file.
  walk.ResolvePages();
  walk.Walk();
  walk.CheckPagesFound();
  return plan;
}

}  // namespace quorvex
