#include "project/start_page_rule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/sibling_site.h"
#include "tests/support/temp_dir.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;

// The site and its sibling (WriteSiteAndSibling), with root/site/out ->
// root/site2 (a link leading out of the site) and root/link-to-site ->
// root/site.
class StartPageRuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteSiteAndSibling(temp_.Path());
    fs::create_directory_symlink(temp_ / "site2", temp_ / "site/out");
    fs::create_directory_symlink(temp_ / "site", temp_ / "link-to-site");
  }
  std::string At(const std::string& name) const { return (temp_ / name).string(); }

  testing::TempDir temp_;
};

TEST_F(StartPageRuleTest, PagesAreJudgedByWhereTheyResolve) {
  const struct {
    const char* web_dir;
    const char* page;
    bool accepted;
  } cases[] = {
      {"site", "site/index.html", true},
      {"site/", "site/sub/page.html", true},
      {"link-to-site", "site/index.html", true},
      {"site", "link-to-site/sub/page.html", true},
      {"site", "site2/index.html", false},            // a sibling whose name begins alike
      {"site", "site/out/index.html", false},         // a link inside leading out
      {"site", "site/../site2/index.html", false},
      {"site/sub", "site/index.html", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StartPageInWebDirectory(At(c.web_dir), At(c.page)), c.accepted)
        << c.web_dir << " / " << c.page;
  }
}

TEST_F(StartPageRuleTest, AnEmptyWebDirectoryAcceptsEveryPage) {
  EXPECT_TRUE(StartPageInWebDirectory("", At("site2/index.html")));
}

TEST_F(StartPageRuleTest, AWebDirectoryTypedInAnotherCaseIsComparedAsText) {
  // "SITE" does not exist on a file system that tells case apart.
  EXPECT_TRUE(StartPageInWebDirectory(At("SITE"), At("site/index.html")));
  EXPECT_FALSE(StartPageInWebDirectory(At("SITE"), At("site2/index.html")));
}

}  // namespace
}  // namespace quorvex
