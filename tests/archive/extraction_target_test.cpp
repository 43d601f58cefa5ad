/*
 * Checks how an entry's backslash-separated directory and its file name become a path under a
 * destination, and which names give no path at all.
 */
#include "archive/extraction_target.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(ExtractionTargetTest, BuildsThePathUnderTheDestination) {
  struct Case {
    const char* what;
    const char* dest;
    const char* directory;
    const char* file;
    bool recreate;
    const char* root;
    const char* expected;
  };
  // The root dir is matched without regard to case and removed only from the front, so "SITE\"
  // turns "site\img\" into "img\". "C:" stays as an ordinary folder name, and a leading backslash
  // does not lead out of /w.
  const Case cases[] = {
      {"no directory part", "/w", "", "def.avi", true, "", "/w/def.avi"},
      {"directory recreated", "/w", "img\\", "a.gif", true, "", "/w/img/a.gif"},
      {"nested", "/w", "a\\b\\c\\", "x", true, "", "/w/a/b/c/x"},
      {"directories not recreated", "/w", "img\\", "a.gif", false, "", "/w/a.gif"},
      {"root dir left out", "/w", "site\\img\\", "a.gif", true, "SITE\\", "/w/img/a.gif"},
      {"root dir equal to the part", "/w", "site\\", "a.gif", true, "site\\", "/w/a.gif"},
      {"root dir not a prefix", "/w", "other\\", "a.gif", true, "site\\", "/w/other/a.gif"},
      {"leading backslash", "/w", "\\abs\\", "a", true, "", "/w/abs/a"},
      {"a folder named like a drive", "/w", "C:\\abs\\", "a", true, "", "/w/C:/abs/a"},
      {"empty destination is the root", "", "img\\", "a", true, "", "/img/a"},
      {"dot components dropped", "/w", ".\\img\\.\\", "a", true, "", "/w/img/a"},
      {"name with dots is a name", "/w", "", "..hidden", true, "", "/w/..hidden"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractionTarget(c.dest, c.directory, c.file, c.recreate, c.root),
              std::optional<std::string>(c.expected))
        << c.what;
  }
}

TEST(ExtractionTargetTest, RefusesPathsThatLeaveTheDestination) {
  struct Case {
    const char* what;
    const char* directory;
    const char* file;
  };
  // A ".." is refused, not resolved: "C:\..\" would only come back to /w, yet it gives no path. A
  // "." is dropped as a directory but refused as a file name.
  const Case cases[] = {
      {"parent component", "..\\", "passwd"},
      {"parent deeper down", "img\\..\\..\\", "x"},
      {"parent after a drive", "C:\\..\\", "x"},
      {"file named ..", "", ".."},
      {"file named .", "", "."},
      {"empty file name", "img\\", ""},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ExtractionTarget("/w", c.directory, c.file, true, "").has_value()) << c.what;
  }
}

}  // namespace
}  // namespace quorvex
