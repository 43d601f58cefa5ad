/*
 * Checks directory walks against small trees built in a temporary directory. The fixture makes
 * files, directories and links; Walk drains a TDirSearch into a list, and WalkRoot cuts the root
 * off each path so that expectations can be written as relative paths. Paths, Sizes and
 * ExpectPreOrder then reduce or check that list. The file system decides the order of a listing,
 * so expected paths are compared without regard to order, except where order is the point of the
 * test. The last tests step through a single TSearchData listing, without a walk.
 */
#include "archive/dir_search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/archive/archive_fixture.h"
#include "tests/support/temp_dir.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;
using ::testing::UnorderedElementsAreArray;

// Far more than any tree here holds: a walk that returns more has looped.
constexpr size_t kRunaway = 10000;

// One result of NextFile. A directory has a path ending in "/" and a size of 0; the slash is what
// the checks below go by.
struct Found {
  std::string path;
  int64_t size;
};

// Everything a walk returns, in order. Each call of NextFile starts from a
// size of -1, so a size that is not set shows.
std::vector<Found> Walk(const std::string& start, bool recurse, const std::string& mask) {
  TDirSearch search(start, recurse, mask);
  std::vector<Found> found;
  for (;;) {
    int64_t size = -1;
    std::string path = search.NextFile(size);
    // An empty path is the end of the walk, not an entry.
    if (path.empty()) break;
    found.push_back({std::move(path), size});
    // Without this stop, a walk caught in a cycle of links would hang the test run. ADD_FAILURE
    // does not return, so the partial list still reaches the caller.
    if (found.size() == kRunaway) {
      ADD_FAILURE() << "the walk does not end";
      break;
    }
  }
  return found;
}

std::vector<std::string> Paths(const std::vector<Found>& found) {
  std::vector<std::string> paths;
  for (const Found& item : found) paths.push_back(item.path);
  return paths;
}

// Path to size; every path must come once only.
std::map<std::string, int64_t> Sizes(const std::vector<Found>& found) {
  std::map<std::string, int64_t> sizes;
  for (const Found& item : found) {
    // emplace keeps the first size and reports false when the path is already there, so a repeated
    // path fails here and is not silently merged.
    EXPECT_TRUE(sizes.emplace(item.path, item.size).second) << item.path << " returned twice";
  }
  return sizes;
}

// Every directory comes before the paths under it, and those come right
// after it, together.
void ExpectPreOrder(const std::vector<std::string>& paths) {
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& dir = paths[i];
    if (dir.back() != '/') continue;
    // The slash that ends dir keeps a neighbour such as "ab/x" from counting as under "a/", and
    // the size test leaves out dir itself.
    const auto under = [&dir](const std::string& path) {
      return path.size() > dir.size() && path.starts_with(dir);
    };
    const auto first = paths.begin() + static_cast<std::ptrdiff_t>(i) + 1;
    const auto block_end = std::find_if_not(first, paths.end(), under);
    // Compares the count over the whole list with the length of the block after dir, which catches
    // contents that come too early or too late. For "a/", "a/x", "b", "a/y" the count is 2 but the
    // block holds 1.
    EXPECT_EQ(std::count_if(paths.begin(), paths.end(), under), block_end - first)
        << "the contents of " << dir << " are not all right after it";
  }
}

size_t OpenDescriptors() {
  // The iterator has /proc/self/fd open while it counts, so the number includes its own
  // descriptor. Only the difference between two calls has a meaning.
  return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

class DirSearchTest : public ::testing::Test {
 protected:
  std::string Root() const { return dir_.Path().string(); }

  // Makes missing parent directories as well, so a test can name a deep file without a MakeDir for
  // each level.
  void MakeFile(const std::string& relative, size_t size = 1) {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative, std::ios::binary) << std::string(size, 'x');
  }
  void MakeDir(const std::string& relative) { fs::create_directories(dir_ / relative); }
  void MakeLink(const std::string& relative, const std::string& target) {
    // The target is stored as written, so a relative one is resolved from the directory holding
    // the link, not from Root(): "../real" in sibling/ leads to real/.
    fs::create_symlink(target, dir_ / relative);
  }

  // A walk from Root(), its paths relative to Root().
  std::vector<Found> WalkRoot(bool recurse, const std::string& mask) {
    std::vector<Found> found = Walk(Root(), recurse, mask);
    // The slash belongs to the prefix, so that "a/f.txt" remains after the cut and not "/a/f.txt".
    const std::string prefix = Root() + "/";
    for (Found& item : found) {
      EXPECT_TRUE(item.path.starts_with(prefix)) << item.path;
      item.path.erase(0, prefix.size());
    }
    return found;
  }

  quorvex::testing::TempDir dir_;
};

// --- Order ----------------------------------------------------------------------

class DirSearchOrderTest : public DirSearchTest {
 protected:
  void SetUp() override {
    for (const char* file :
         {"top.txt", "a/a1.txt", "a/b/b1.txt", "a/b/c/c1.txt", "a/a2.txt", "d/d1.txt", "z.txt"}) {
      MakeFile(file);
    }
    // No file lies in this directory, so it shows that a directory is returned for itself and not
    // on account of its contents.
    MakeDir("empty");
  }
};

TEST_F(DirSearchOrderTest, RecursingReturnsEveryFileAndDirectoryInPreOrder) {
  const std::vector<std::string> paths = Paths(WalkRoot(true, "*"));
  EXPECT_THAT(paths, UnorderedElementsAreArray({"top.txt", "z.txt", "a/", "a/a1.txt", "a/a2.txt",
                                                "a/b/", "a/b/b1.txt", "a/b/c/", "a/b/c/c1.txt",
                                                "d/", "d/d1.txt", "empty/"}));
  ExpectPreOrder(paths);
}

TEST_F(DirSearchOrderTest, KeepsTheOrderOfTheListing) {
  std::vector<std::string> listed;
  // The expected order is read from the directory itself, with the slash added that a walk puts
  // after directories.
  for (const fs::directory_entry& entry : fs::directory_iterator(dir_.Path())) {
    listed.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
  }
  std::vector<std::string> top_level;
  for (const std::string& path : Paths(WalkRoot(true, "*"))) {
    const size_t slash = path.find('/');
    // Keeps paths whose first slash is missing or is the last character: "z.txt" and "a/" stay,
    // "a/a1.txt" goes.
    if (slash == std::string::npos || slash + 1 == path.size()) top_level.push_back(path);
  }
  EXPECT_THAT(top_level, ElementsAreArray(listed));
}

TEST_F(DirSearchOrderTest, WithoutRecursingReturnsOnlyTheTopFiles) {
  // The directories themselves are left out too, not just what is in them.
  EXPECT_THAT(Paths(WalkRoot(false, "*")), UnorderedElementsAreArray({"top.txt", "z.txt"}));
}

// --- Names ----------------------------------------------------------------------

TEST_F(DirSearchTest, HiddenFilesAreReturnedButHiddenDirectoriesNotEntered) {
  for (const char* file : {".git/config", ".git/objects/x.txt", ".htaccess", "index.htm",
                           "sub/.hidden.txt", "sub/.cache/y.txt"}) {
    MakeFile(file);
  }
  // Hidden directories are not returned either: ".git/" and "sub/.cache/" are missing here, while
  // the hidden files beside them are present.
  EXPECT_THAT(Paths(WalkRoot(true, "*")),
              UnorderedElementsAreArray({".htaccess", "index.htm", "sub/", "sub/.hidden.txt"}));
}

struct MaskCase {
  const char* mask;
  bool recurse;
  std::vector<std::string> expected;
};

TEST_F(DirSearchTest, MaskPicksFilesButNotDirectories) {
  for (const char* file :
       {"README", "a.html", "b.htm", "C.HTM", "x.tar.gz", "sub/d.htm", "sub/e.txt"}) {
    MakeFile(file);
  }
  // Masks ignore case, so "*.htm" takes "C.HTM". "*.*" also takes names without a dot, and "*."
  // takes only those. When recursing, "sub/" is returned although it does not fit "*.htm", because
  // files inside it may.
  const MaskCase cases[] = {
      {"*.*",
       true,
       {"README", "a.html", "b.htm", "C.HTM", "x.tar.gz", "sub/", "sub/d.htm", "sub/e.txt"}},
      {"*.htm", true, {"b.htm", "C.HTM", "sub/", "sub/d.htm"}},
      {"*.htm", false, {"b.htm", "C.HTM"}},
      {"?.HTM", false, {"b.htm", "C.HTM"}},
      {"*.", false, {"README"}},
      {"*.gz", false, {"x.tar.gz"}},
      {"*.txt", false, {}},
  };
  for (const MaskCase& c : cases) {
    EXPECT_THAT(Paths(WalkRoot(c.recurse, c.mask)), UnorderedElementsAreArray(c.expected))
        << "mask " << c.mask << (c.recurse ? " recursing" : "");
  }
}

TEST_F(DirSearchTest, StartWorksWithOrWithoutTrailingSlash) {
  MakeFile("a.txt");
  MakeFile("sub/b.txt");
  // Both forms must give a single slash between the start and the name; a doubled one would make
  // the paths differ from those expected.
  for (const char* suffix : {"", "/"}) {
    EXPECT_THAT(
        Paths(Walk(Root() + suffix, true, "*")),
        UnorderedElementsAreArray({Root() + "/a.txt", Root() + "/sub/", Root() + "/sub/b.txt"}))
        << "start " << Root() + suffix;
  }
}

// --- Sizes ----------------------------------------------------------------------

TEST_F(DirSearchTest, ReturnsFileSizesAndZeroForDirectories) {
  // Walk presets each size to -1, so the zeros expected for this file and for "sub/" show that
  // NextFile really sets them.
  MakeFile("empty.txt", 0);
  MakeFile("one.txt", 1);
  MakeFile("page.txt", 4096);
  MakeFile("sub/big.bin", 100000);
  const std::map<std::string, int64_t> expected = {
      {"empty.txt", 0}, {"one.txt", 1}, {"page.txt", 4096}, {"sub/", 0}, {"sub/big.bin", 100000}};
  EXPECT_EQ(Sizes(WalkRoot(true, "*")), expected);
}

// --- Links and other kinds ------------------------------------------------------

struct KindsCase {
  const char* mask;
  bool recurse;
  std::map<std::string, int64_t> expected;
};

TEST_F(DirSearchTest, FollowsLinksAndPassesOverPipes) {
  MakeFile("real/f.txt", 123);
  MakeFile("real/sub/g.txt", 5);
  MakeDir("sibling");
  MakeLink("sibling/to_real", "../real");
  MakeLink("file_link.txt", "real/f.txt");
  MakeLink("broken.htm", "missing.htm");
  MakeLink(".hidden_link", "real");
  ASSERT_EQ(mkfifo((dir_ / "pipe.txt").c_str(), 0600), 0);
  // A link to a directory is walked under the link's own path, so the contents of real/ come
  // twice. A link to a file has its target's size, and a broken link counts as a file of size 0.
  // The pipe is missing even for "*.txt", which its name fits, and ".hidden_link" is treated like
  // a hidden directory.
  const KindsCase cases[] = {
      {"*",
       true,
       {{"real/", 0},
        {"real/f.txt", 123},
        {"real/sub/", 0},
        {"real/sub/g.txt", 5},
        {"sibling/", 0},
        {"sibling/to_real/", 0},
        {"sibling/to_real/f.txt", 123},
        {"sibling/to_real/sub/", 0},
        {"sibling/to_real/sub/g.txt", 5},
        {"file_link.txt", 123},
        {"broken.htm", 0}}},
      {"*", false, {{"file_link.txt", 123}, {"broken.htm", 0}}},
      {"*.htm", false, {{"broken.htm", 0}}},
      {"*.txt", false, {{"file_link.txt", 123}}},
  };
  for (const KindsCase& c : cases) {
    EXPECT_EQ(Sizes(WalkRoot(c.recurse, c.mask)), c.expected)
        << "mask " << c.mask << (c.recurse ? " recursing" : "");
  }
}

TEST_F(DirSearchTest, LinksBackUpTheTreeEndTheWalk) {
  MakeFile("g.txt");
  MakeFile("a/f.txt");
  MakeFile("a/b/h.txt");
  // This link and the two below all lead to the root, which the walk is already inside. They are
  // left out altogether, not returned as empty directories.
  MakeLink("a/loop", Root());
  MakeLink("self", ".");
  MakeLink("a/b/up", "../..");
  EXPECT_EQ(Sizes(WalkRoot(true, "*")),
            (std::map<std::string, int64_t>{
                {"g.txt", 1}, {"a/", 0}, {"a/f.txt", 1}, {"a/b/", 0}, {"a/b/h.txt", 1}}));
}

// The walk never passes through the directories above its start, so remembering only those it has
// entered would not stop these links. Following one would bring in beside.txt and then the site a
// second time.
TEST_F(DirSearchTest, LinksUpOutOfTheStartDirectoryAreNotEntered) {
  MakeFile("outer/beside.txt");
  MakeFile("outer/site/page.htm");
  MakeFile("outer/site/a/f.txt");
  MakeLink("outer/site/a/up", "../..");         // outer: above the start
  MakeLink("outer/site/parent", "..");          // outer again
  MakeLink("outer/site/a/top", Root());         // further up still
  MakeLink("outer/site/a/site", "../../site");  // the start itself, by another path
  const std::string start = (dir_ / "outer/site").string();
  std::vector<std::string> paths = Paths(Walk(start, true, "*"));
  // The extra 1 removes the slash after the start directory, which is given here without one.
  for (std::string& path : paths) path.erase(0, start.size() + 1);
  EXPECT_THAT(paths, UnorderedElementsAreArray({"page.htm", "a/", "a/f.txt"}));
}

TEST_F(DirSearchTest, SiblingsLinkedToEachOtherAreWalkedOnceThroughEachLink) {
  MakeFile("x/xf.txt");
  MakeFile("y/yf.txt");
  MakeLink("x/to_y", "../y");
  MakeLink("y/to_x", "../x");
  const std::vector<Found> found = WalkRoot(true, "*");
  // What counts is whether a directory is above the current one, not whether it was seen before: y
  // is walked at the top and again as x/to_y/. Inside x/to_y/ the link to_x leads back to x, which
  // is above it, so it is left out.
  EXPECT_THAT(Paths(found),
              UnorderedElementsAreArray({"x/", "x/xf.txt", "x/to_y/", "x/to_y/yf.txt", "y/",
                                         "y/yf.txt", "y/to_x/", "y/to_x/xf.txt"}));
  Sizes(found);  // Checks that no path comes twice.
  ExpectPreOrder(Paths(found));
}

// --- Depth and resources --------------------------------------------------------

std::string DeepPath(int levels) {
  std::string path;
  // DeepPath(3) gives "d0/d1/d2/"; the final slash lets a file name be appended directly.
  for (int i = 0; i < levels; ++i) path += "d" + std::to_string(i) + "/";
  return path;
}

TEST_F(DirSearchTest, WalksThirtyLevelsDown) {
  MakeFile(DeepPath(30) + "bottom.txt", 7);
  const std::vector<Found> found = WalkRoot(true, "*");
  // Thirty directories and one file. This must be an ASSERT, because back() below needs a list
  // that is not empty.
  ASSERT_EQ(found.size(), 31u);
  EXPECT_EQ(found.back().path, DeepPath(30) + "bottom.txt");
  EXPECT_EQ(found.back().size, 7);
  ExpectPreOrder(Paths(found));
}

TEST_F(DirSearchTest, ClosesEveryDirectoryItOpens) {
  MakeFile(DeepPath(30) + "bottom.txt");
  MakeFile("side/s.txt");
  const size_t before = OpenDescriptors();
  {
    TDirSearch search(Root(), true, "*");
    int64_t size = 0;
    // The tree yields 33 paths: 30 levels, bottom.txt, side/ and s.txt. Whichever branch comes
    // first, 20 calls leave the walk at least 18 levels down, and the end of the block destroys it
    // there.
    for (int i = 0; i < 20; ++i) ASSERT_FALSE(search.NextFile(size).empty());
  }
  EXPECT_EQ(OpenDescriptors(), before) << "after leaving a walk half way";
  // This search is still alive at the final count, so reaching the end must itself close the
  // directories, without help from the destructor.
  TDirSearch search(Root(), true, "*");
  int64_t size = 0;
  while (!search.NextFile(size).empty()) {
  }
  EXPECT_EQ(OpenDescriptors(), before) << "at the end of a walk";
}

TEST_F(DirSearchTest, ProgramsStartedDuringAWalkInheritNoDirectory) {
  MakeFile(DeepPath(5) + "bottom.txt");
  MakeDir("x");
  // Resolved from d4, the link leads to d1, a directory above it, so it is examined but not
  // entered.
  MakeLink(DeepPath(5) + "up", "../../..");  // looked at on the way
  const std::set<int> before = quorvex::testing::InheritedDescriptors();
  TDirSearch search(Root(), true, "*");
  int64_t size = 0;
  while (!search.NextFile(size).empty()) {
    // Compared after every result, because a directory may be open only in the middle of the walk.
    // One opened without close-on-exec would enlarge the set.
    EXPECT_EQ(quorvex::testing::InheritedDescriptors(), before);
  }
}

TEST_F(DirSearchTest, UnreadableDirectoryIsPassedAsEmpty) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  MakeFile("top.txt");
  MakeFile("locked/secret.txt");
  MakeFile("open/x.txt");
  const fs::path locked = dir_ / "locked";
  // The directory can no longer be listed, but its name comes from the parent, so "locked/" is
  // still returned.
  fs::permissions(locked, fs::perms::none);
  EXPECT_THAT(Paths(WalkRoot(true, "*")),
              UnorderedElementsAreArray({"top.txt", "locked/", "open/", "open/x.txt"}));
  // As the start, it gives nothing at all, since a walk does not return its own start directory.
  EXPECT_THAT(Paths(Walk(locked.string(), true, "*")), ::testing::IsEmpty());
  fs::permissions(locked, fs::perms::owner_all);  // So that the directory can be removed.
}

// --- One listing ----------------------------------------------------------------

TEST_F(DirSearchTest, ListingGivesEveryEntryOnceWithoutDotAndDotDot) {
  MakeFile("a.txt");
  MakeFile(".hidden");
  MakeFile("sub/inner.txt");
  TSearchData listing(Root() + "/");
  EXPECT_EQ(listing.Directory(), Root() + "/");
  std::vector<std::string> names;
  std::string name;
  while (listing.Next(name)) names.push_back(name);
  // A listing gives bare names: "sub" has no slash, and inner.txt is not reached.
  EXPECT_THAT(names, UnorderedElementsAreArray({"a.txt", ".hidden", "sub"}));
  EXPECT_FALSE(listing.Next(name));

  // A directory that does not exist acts like an empty one: construction goes through and the
  // first Next returns false.
  TSearchData missing(Root() + "/missing/");
  EXPECT_FALSE(missing.Next(name));
}

struct LookUpCase {
  const char* name;
  TSearchData::Kind kind;
  int64_t size;
};

TEST_F(DirSearchTest, ListingLooksUpEachKindOfEntry) {
  using Kind = TSearchData::Kind;
  MakeFile("file", 42);
  MakeDir("dir");
  MakeLink("file_link", "file");
  MakeLink("dir_link", "dir");
  MakeLink("broken", "nowhere");
  ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  const std::vector<LookUpCase> cases = {
      {"file", Kind::kFile, 42},        {"dir", Kind::kDirectory, 0},
      {"file_link", Kind::kFile, 42},   {"dir_link", Kind::kDirectory, 0},
      {"broken", Kind::kBrokenLink, 0}, {"pipe", Kind::kOther, 0},
  };
  // Device and inode together identify a directory whatever path leads to it, so "dir" and
  // "dir_link" must both report these values.
  struct stat dir_info {};
  ASSERT_EQ(stat((dir_ / "dir").c_str(), &dir_info), 0);

  TSearchData listing(Root() + "/");
  std::set<std::string> seen;
  std::string name;
  while (listing.Next(name)) {
    const auto c = std::find_if(cases.begin(), cases.end(),
                                [&name](const LookUpCase& item) { return name == item.name; });
    // Has to stop the test, because c is dereferenced below.
    ASSERT_NE(c, cases.end()) << name;
    seen.insert(name);
    // LookUp takes no name: it describes the entry that Next gave last, so it must be called
    // before the next one is fetched.
    const TSearchData::Details details = listing.LookUp();
    EXPECT_EQ(details.kind, c->kind) << name;
    EXPECT_EQ(details.size, c->size) << name;
    if (c->kind == Kind::kDirectory) {
      EXPECT_EQ(details.device, dir_info.st_dev) << name;
      EXPECT_EQ(details.inode, dir_info.st_ino) << name;
    }
    // The listing may not know the kind, and never follows a link.
    const Kind listed = listing.ListedKind();
    if (listed != Kind::kUnknown) {
      // The three links must be listed as kUnknown; only LookUp tells the kind of their target.
      EXPECT_EQ(listed, name.ends_with("_link") || name == "broken" ? Kind::kUnknown : c->kind)
          << name;
    }
  }
  // The loop shows that no unexpected name came; this shows that none of the expected ones was
  // missed.
  EXPECT_EQ(seen.size(), cases.size());
}

}  // namespace
}  // namespace quorvex
