#include "project/protected_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;

TEST(ProtectedPagesTest, PageInWebDirectoryComparesResolvedPaths) {
  const testing::TempDir dir;
  const auto at = [&](const std::string& name) { return (dir / name).string(); };
  fs::create_directories(dir / "site/sub");
  fs::create_directories(dir / "site2");
  fs::create_directories(dir / "elsewhere");
  fs::create_symlink("site", dir / "link");
  fs::create_symlink("sub", dir / "site/sublink");
  fs::create_symlink("../elsewhere", dir / "site/out");
  const std::string site = at("site");
  const std::optional<std::string> refused;
  struct Case {
    std::string web_dir;
    std::string page;
    std::optional<std::string> listed;
  };
  const Case cases[] = {
      {site, at("site/index.htm"), site + "/index.htm"},
      {site, at("site/sub/not-yet.htm"), site + "/sub/not-yet.htm"},
      {site + "/", at("site/index.htm"), site + "/index.htm"},
      {site, at("site/sub/../index.htm"), site + "/index.htm"},
      // Through a link to the web directory, or to a folder within it.
      {site, at("link/sub/a.htm"), site + "/sub/a.htm"},
      {site, at("site/sublink/a.htm"), site + "/sub/a.htm"},
      {at("link"), at("site/sub/a.htm"), at("link") + "/sub/a.htm"},
      // A folder whose name starts with the web directory's.
      {site, at("site2/index.htm"), refused},
      {site, at("site/../site2/index.htm"), refused},
      // A link within the web directory that leads out of it.
      {site, at("site/out/y.htm"), refused},
      {site, at("SITE/index.htm"), refused},
      {site, site, refused},
      {site, at("site/sub"), refused},
      {site, at("site/sub/"), refused},
      {at("missing"), at("missing/index.htm"), refused},
      {site, "/etc/passwd", refused},
      // No web directory takes every page as given.
      {"", "/elsewhere/x.htm", "/elsewhere/x.htm"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PageInWebDirectory(c.web_dir, c.page), c.listed) << c.web_dir << " " << c.page;
  }
}

}  // namespace
}  // namespace quorvex
