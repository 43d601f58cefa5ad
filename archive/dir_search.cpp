/*
 * Walks a directory tree depth first and returns one path per call: a file whose name fits the
 * mask, or a directory as it is entered. TDirSearch keeps a stack of open listings, one for each
 * level of the current path, and the top one supplies the next name. The kind given by the listing
 * rules out names cheaply; LookUp examines just the remaining ones, following links. Directories
 * are told apart by device and inode, which keeps links from leading the walk round in circles.
 */
#include "archive/dir_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cstring>
#include <utility>

#include "archive/wildcard.h"

namespace quorvex {
namespace {

// Whether an entry could be returned, judged from what its listing tells,
// before looking at the entry itself.
bool WorthLookingAt(TSearchData::Kind listed, bool enterable, bool matches) {
  switch (listed) {
    case TSearchData::Kind::kFile:
      return matches;
    case TSearchData::Kind::kDirectory:
      return enterable;
    case TSearchData::Kind::kUnknown:
      // A link, or an entry whose type the file system does not report, may prove to be a file or
      // a directory, so either use is reason enough.
      return enterable || matches;
    default:
      return false;
  }
}

}  // namespace

// Owns the open directory; closedir also closes the descriptor that fdopendir took over.
struct TSearchData::Listing {
  explicit Listing(DIR* opened) : dir(opened) {}
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;
  ~Listing() { closedir(dir); }

  DIR* dir;
  const dirent* current = nullptr;  // Valid until the next readdir.
};

TSearchData::TSearchData(std::string directory) : directory_(std::move(directory)) {
  // Opened close-on-exec: a program started meanwhile does not inherit it.
  const int fd = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // No error is raised: without a listing, Next reports the end at once.
  if (fd < 0) return;
  if (DIR* dir = fdopendir(fd)) {
    listing_ = std::make_unique<Listing>(dir);
  } else {
    // After a failed fdopendir the descriptor still belongs to this code.
    close(fd);
  }
}

TSearchData::~TSearchData() = default;

bool TSearchData::Next(std::string& name) {
  while (listing_) {
    // readdir gives null both at the end and on a failure: either way the
    // listing is over, and its directory is closed at once.
    const dirent* entry = readdir(listing_->dir);
    if (entry == nullptr) {
      listing_.reset();
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    // ListedKind and LookUp speak of this entry, so they may be called only after Next has
    // returned true.
    listing_->current = entry;
    name = entry->d_name;
    return true;
  }
  return false;
}

TSearchData::Kind TSearchData::ListedKind() const {
  assert(listing_ && listing_->current);
  switch (listing_->current->d_type) {
    case DT_REG:
      return Kind::kFile;
    case DT_DIR:
      return Kind::kDirectory;
    case DT_LNK:
    case DT_UNKNOWN:
      return Kind::kUnknown;
    default:
      return Kind::kOther;
  }
}

// The first fstatat follows links, so a link to a file takes on the target's kind, size and
// identity. Only when that fails does the second look at the name itself, and a link found there
// has no reachable target. Both go through the listing's descriptor, not its path, so a directory
// renamed meanwhile is still the one examined.
TSearchData::Details TSearchData::LookUp() const {
  assert(listing_ && listing_->current);
  const int dir_fd = dirfd(listing_->dir);
  const char* name = listing_->current->d_name;
  struct stat info {};
  Details details;
  if (fstatat(dir_fd, name, &info, 0) == 0) {
    details.kind = S_ISREG(info.st_mode)   ? Kind::kFile
                   : S_ISDIR(info.st_mode) ? Kind::kDirectory
                                           : Kind::kOther;
    if (details.kind == Kind::kFile) details.size = info.st_size;
    details.device = info.st_dev;
    details.inode = info.st_ino;
  } else if (fstatat(dir_fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
    details.kind = Kind::kBrokenLink;
  }
  return details;
}

// Climbs on a duplicate descriptor, because each step closes the one it leaves and the listing
// must stay open. A level that cannot be examined or opened ends the climb with false.
bool TSearchData::IsDirectoryOrAncestor(dev_t device, ino_t inode) const {
  assert(listing_);
  // ".." is resolved by the file system, so this climbs the real parents
  // whatever links led to the directory.
  int fd = fcntl(dirfd(listing_->dir), F_DUPFD_CLOEXEC, 0);
  bool found = false;
  while (fd >= 0) {
    struct stat info {};
    if (fstat(fd, &info) != 0) break;
    if (info.st_dev == device && info.st_ino == inode) {
      found = true;
      break;
    }
    struct stat parent {};
    if (fstatat(fd, "..", &parent, 0) != 0 ||
        (parent.st_dev == info.st_dev && parent.st_ino == info.st_ino)) {
      break;  // the root is its own parent
    }
    const int up = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Closed only after openat, which resolves ".." against it. If openat failed, fd becomes
    // negative, which ends the loop and skips the final close.
    close(fd);
    fd = up;
  }
  if (fd >= 0) close(fd);
  return found;
}

// The directory's identity is kept beside its listing for OnPath to compare.
struct TDirSearch::Level {
  std::unique_ptr<TSearchData> listing;
  dev_t device;
  ino_t inode;
};

TDirSearch::TDirSearch(const std::string& start_directory, bool recurse, const std::string& mask)
    : recurse_(recurse), mask_(mask) {
  std::string start = start_directory;
  // Names are appended directly to this path, so it must end with a slash. The slash also makes
  // stat fail for a regular file, which leaves nothing to walk.
  if (start.empty() || start.back() != '/') start += '/';
  struct stat info {};
  if (stat(start.c_str(), &info) != 0) return;  // Nothing to walk.
  levels_.push_back(Level{std::make_unique<TSearchData>(start), info.st_dev, info.st_ino});
}

TDirSearch::~TDirSearch() = default;

// A name without a dot is matched as if it ended with one, so the mask "*.*" is tried against
// "README." for the file "README".
bool TDirSearch::Matches(const std::string& name) const {
  if (name.find('.') != std::string::npos) return WildcardMatch(mask_, name);
  return WildcardMatch(mask_, name + ".");
}

bool TDirSearch::OnPath(dev_t device, ino_t inode) const {
  for (const Level& level : levels_) {
    if (level.device == device && level.inode == inode) return true;
  }
  return false;
}

std::string TDirSearch::NextFile(int64_t& size) {
  using Kind = TSearchData::Kind;
  size = 0;
  std::string name;
  while (!levels_.empty()) {
    TSearchData& listing = *levels_.back().listing;
    if (!listing.Next(name)) {
      // The reference `listing` is dead from here on; the loop must fetch the new top level before
      // going on.
      levels_.pop_back();  // The walk goes on with the level above.
      continue;
    }
    // Directories whose names start with a dot are not entered, but files named so can still
    // match.
    const bool enterable = recurse_ && name[0] != '.';
    const bool matches = Matches(name);
    const Kind listed = listing.ListedKind();
    if (!WorthLookingAt(listed, enterable, matches)) continue;
    const TSearchData::Details details = listing.LookUp();
    switch (details.kind) {
      // OnPath is cheap but knows only the levels from the start directory down. The climb catches
      // the rest: in a walk started at /a/b, a link to /a is on no level, yet it is an ancestor. A
      // link to a directory elsewhere is entered, so files can turn up under two paths.
      case Kind::kDirectory:
        // Only a link (listed as kUnknown) can lead back up the tree.
        if (enterable && !OnPath(details.device, details.inode) &&
            (listed == Kind::kDirectory ||
             !listing.IsDirectoryOrAncestor(details.device, details.inode))) {
          // The directory is returned before its contents, with size 0 and whether or not it
          // matches the mask. If it cannot be opened, the next call drops its level and goes on
          // above.
          std::string path = listing.Directory() + name + "/";
          levels_.push_back(
              Level{std::make_unique<TSearchData>(path), details.device, details.inode});
          return path;
        }
        break;
      case Kind::kFile:
      case Kind::kBrokenLink:
        if (matches) {
          size = details.size;
          return listing.Directory() + name;
        }
        break;
      default:
        break;
    }
  }
  // The empty string marks the end; further calls return it again, since no level is left.
  return {};
}

}  // namespace quorvex
