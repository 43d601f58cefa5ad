#include "archive/stored_name.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(StoredNameTest, SplitsAfterTheLastBackslash) {
  const StoredNameParts parts = SplitStoredName("sub\\deeper\\page.htm");
  EXPECT_EQ(parts.directory, "sub\\deeper\\");
  EXPECT_EQ(parts.file_name, "page.htm");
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
  const Case cases[] = {
      {"C:\\Site\\index.htm", &relative, "", "index.htm"},
      {"C:\\Site\\img\\a.gif", &relative, "img\\", "a.gif"},
      {"c:\\site\\IMG\\a.gif", &relative, "IMG\\", "a.gif"},
      {"D:\\Other\\x.htm", &relative, "Other\\", "x.htm"},
      {"C:\\Site\\img\\", &relative, "img\\", ""},
      {"C:\\Site2\\x.htm", &relative, "Site2\\", "x.htm"},
      {"C:\\x.htm", &absolute, "", "x.htm"},
      {"C:\\dir\\x.htm", &volumes, "C:\\dir\\", "x.htm"},
      {"\\\\server\\share\\dir\\x.htm", &absolute, "dir\\", "x.htm"},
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

}  // namespace
}  // namespace quorvex
