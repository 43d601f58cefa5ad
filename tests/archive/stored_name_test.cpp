/*
 * Checks how a path on disk becomes the directory and file name stored for an entry. Stored names
 * use backslashes; StoredNameFor takes a path already in that form and applies a StoredNameRule,
 * which decides how much of the directory remains. Because that form turns every slash into a
 * backslash, KeepsNativeNames compares the result with the native path to tell whether a backslash
 * inside a name was taken for a separator.
 */
#include "archive/stored_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace quorvex {
namespace {

TEST(StoredNameTest, SplitsAfterTheLastBackslash) {
  const StoredNameParts parts = SplitStoredName("sub\\deeper\\page.htm");
  EXPECT_EQ(parts.directory, "sub\\deeper\\");
  EXPECT_EQ(parts.file_name, "page.htm");
  // Without a backslash the whole string is the file name; with one at the end the file name is
  // empty.
  EXPECT_EQ(SplitStoredName("PrefsList").directory, "");
  EXPECT_EQ(SplitStoredName("img\\").file_name, "");
}

TEST(StoredNameTest, DiskFormUsesForwardSlashes) {
  EXPECT_EQ(StoredNameToDisk("a\\b\\c.htm"), "a/b/c.htm");
  EXPECT_EQ(StoredNameFromDisk("a/b/c.htm"), "a\\b\\c.htm");
  EXPECT_EQ(StoredFormOfPath("/home/u/site/"), "\\home\\u\\site\\");
}

TEST(StoredNameTest, RuleNamesFilesRelativeToTheRoot) {
  const StoredNameRule relative{.store_paths = true,
                                .relative_paths = true,
                                .store_volumes = false,
                                .root_dir = "C:\\Site\\"};
  const StoredNameRule absolute{.store_paths = true, .root_dir = ""};
  const StoredNameRule volumes{.store_paths = true, .store_volumes = true, .root_dir = ""};
  // With every option at its default no directory is stored, only the file name.
  const StoredNameRule flat{};
  const StoredNameRule linux_root{.store_paths = true,
                                  .relative_paths = true,
                                  .store_volumes = false,
                                  .root_dir = "\\home\\u\\site\\"};
  struct Case {
    const char* path;
    const StoredNameRule* rule;
    const char* directory;
    const char* file;
  };
  // The root is compared without regard to case, but what remains keeps the spelling of the path:
  // "c:\site\IMG\a.gif" gives "IMG\". The root's closing backslash keeps "C:\Site2" from counting
  // as inside "C:\Site". A path outside the root keeps its full directory. One leading backslash
  // is dropped unless store_volumes is set, so "\etc\x" gives "etc\" while "\srv\x.htm" under the
  // volumes rule keeps "\srv\".
  const Case cases[] = {
      {"C:\\Site\\index.htm", &relative, "", "index.htm"},
      {"C:\\Site\\img\\a.gif", &relative, "img\\", "a.gif"},
      {"c:\\site\\IMG\\a.gif", &relative, "IMG\\", "a.gif"},
      // Paths are native: "D:" and "\\server" are names like any other.
      {"D:\\Other\\x.htm", &relative, "D:\\Other\\", "x.htm"},
      {"C:\\Site\\img\\", &relative, "img\\", ""},
      {"C:\\Site2\\x.htm", &relative, "C:\\Site2\\", "x.htm"},
      {"C:\\x.htm", &absolute, "C:\\", "x.htm"},
      {"C:\\dir\\x.htm", &volumes, "C:\\dir\\", "x.htm"},
      {"\\\\server\\share\\dir\\x.htm", &absolute, "\\server\\share\\dir\\", "x.htm"},
      {"\\home\\u\\site\\a:\\b.htm", &linux_root, "a:\\", "b.htm"},
      {"\\srv\\x.htm", &volumes, "\\srv\\", "x.htm"},
      {"\\srv\\\\x.htm", &absolute, "srv\\", "x.htm"},
      {"C:\\dir\\x.htm", &flat, "", "x.htm"},
      {"\\home\\u\\site\\p.htm", &linux_root, "", "p.htm"},
      {"\\home\\u\\site\\a\\b.htm", &linux_root, "a\\", "b.htm"},
      {"\\etc\\x", &linux_root, "etc\\", "x"},
      {"PrefsList", &absolute, "", "PrefsList"},
      {"img\\Icon", &flat, "", "Icon"},
      {"img\\Icon", &absolute, "img\\", "Icon"},
  };
  for (const Case& c : cases) {
    const StoredNameParts parts = StoredNameFor(c.path, *c.rule);
    EXPECT_EQ(parts.directory, c.directory) << c.path;
    EXPECT_EQ(parts.file_name, c.file) << c.path;
  }
}

TEST(StoredNameTest, BackslashInsideANativeNameIsNotKept) {
  const StoredNameRule flat{};
  const StoredNameRule absolute{.store_paths = true, .root_dir = ""};
  const StoredNameRule relative{
      .store_paths = true, .relative_paths = true, .root_dir = "\\srv\\x\\site\\"};
  struct Case {
    const char* path;  // native
    const StoredNameRule* rule;
    bool kept;
  };
  // Only backslashes that reach the stored name matter. Under the flat rule "a\b" vanishes with
  // the directory, and under the relative rule "x\site" vanishes with the root, so both are kept.
  // "x\y.htm" is not, because it would be split and stored as "y.htm".
  const Case cases[] = {
      {"/srv/site/p.htm", &absolute, true},          {"/srv/site/x\\y.htm", &flat, false},
      {"/srv/site/x\\y.htm", &absolute, false},      {"/srv/a\\b/p.htm", &flat, true},
      {"/srv/a\\b/p.htm", &absolute, false},         {"/srv/x\\site/p.htm", &relative, true},
      {"/srv/x\\site/a\\b/p.htm", &relative, false}, {"/srv/x\\site/sub/", &relative, true},
      {"/srv/x\\site/a\\b/", &relative, false},      {"/srv/dir\\//p.htm", &absolute, false},
      {"/srv/dir//p.htm", &absolute, true},          {"p.htm", &absolute, true},
  };
  for (const Case& c : cases) {
    std::string stored(c.path);
    // From here on a separator and a backslash inside a name look the same, which is why the check
    // below also needs the untouched native path.
    std::replace(stored.begin(), stored.end(), '/', '\\');
    EXPECT_EQ(KeepsNativeNames(c.path, StoredNameFor(stored, *c.rule)), c.kept) << c.path;
  }
}

}  // namespace
}  // namespace quorvex
