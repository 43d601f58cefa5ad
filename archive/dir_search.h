#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorvex {

// One open directory listing: the directory's path (ending with "/") and its
// entries of every kind, "." and ".." left out, read once and one at a time,
// in the order the file system gives them. A directory that cannot be listed
// counts as exhausted from the start; one whose listing fails part way counts
// as exhausted from there. The directory stays open until it is exhausted or
// the listing goes.
class TSearchData {
 public:
  // What an entry is.
  enum class Kind {
    kUnknown,     // Only from ListedKind: a link, or the file system does not say.
    kFile,        // A regular file.
    kDirectory,   // A directory.
    kOther,       // A pipe, socket or device.
    kBrokenLink,  // A link whose target cannot be looked at.
    kGone,        // Cannot be looked at at all (removed since it was listed, say).
  };

  // What LookUp finds. `size` is the byte count of a kFile, else 0; `device`
  // and `inode` identify a kFile or kDirectory.
  struct Details {
    Kind kind = Kind::kGone;
    int64_t size = 0;
    dev_t device = 0;
    ino_t inode = 0;
  };

  // REQUIRES: `directory` ends with "/".
  explicit TSearchData(std::string directory);
  TSearchData(const TSearchData&) = delete;
  TSearchData& operator=(const TSearchData&) = delete;
  ~TSearchData();

  const std::string& Directory() const { return directory_; }
  // Moves to the next entry and gives its name. False once every entry has
  // been passed.
  bool Next(std::string& name);

  // The rest describe the entry that Next gave last.
  // REQUIRES: the last call of Next returned true.

  // Its kind as the listing tells it, without looking at the entry itself.
  Kind ListedKind() const;
  // Looks the entry up, following links.
  Details LookUp() const;
  // Whether the directory with this identity is the listing's directory or
  // one of its ancestors in the file system (its real parents up to "/").
  bool IsDirectoryOrAncestor(dev_t device, ino_t inode) const;

 private:
  std::string directory_;
  struct Listing;
  std::unique_ptr<Listing> listing_;  // Null once exhausted.
};

// A depth-first, pre-order walk of a directory tree that returns the files
// whose names match a mask (WildcardMatch, with "." appended to a name that
// has none, so that "*.*" matches every name) and, when recursing, each
// subdirectory as it enters it. Subdirectories whose names begin with "." are
// never entered; hidden files are returned like any other. Pipes, sockets and
// devices are passed over. A link to a file stands for that file; a link to a
// directory is walked into unless that directory is already on the path being
// walked, so loops end. A dangling link is returned as a file of size 0, for
// the caller to report when it cannot open it. A link is never followed into
// a directory that is on the path being walked or that holds the directory
// being listed (such as "up -> ../.."), so loops end and the walk does not
// climb out of its tree; directories are compared by identity (device and
// inode), not by their paths. Trees of any depth are walked; one directory is
// held open per level of the path being walked.
class TDirSearch {
 public:
  // REQUIRES: start_directory names an existing directory (not ""). A
  // trailing "/" is added when missing.
  TDirSearch(const std::string& start_directory, bool recurse, const std::string& mask);
  TDirSearch(const TDirSearch&) = delete;
  TDirSearch& operator=(const TDirSearch&) = delete;
  ~TDirSearch();

  // The next path: a file, with its size in `size`, or a subdirectory as its
  // path followed by "/" (size 0). Empty when the walk is over.
  std::string NextFile(int64_t& size);

 private:
  struct Level;

  bool Matches(const std::string& name) const;
  // Whether the directory with this identity is one of the open levels.
  bool OnPath(dev_t device, ino_t inode) const;

  bool recurse_;
  std::string mask_;
  std::vector<Level> levels_;  // levels_[0] is the start directory.
};

}  // namespace quorvex
