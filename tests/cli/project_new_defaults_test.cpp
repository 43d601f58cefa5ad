// quorvexc new: the start page and title a new project takes from its web
// directory when none are given.
#include <filesystem>
#include <string>
#include <vector>

#include "cli/page_title.h"
#include "tests/cli/project_fixture.h"

namespace quorvex {
namespace {

using testing::ProjectCliTest;
using testing::Result;

class ProjectNewDefaultsTest : public ProjectCliTest {};

// Zero times gives an empty string. The deep nesting cases build several hundred thousand open
// tags with it, far more than a reader could follow by one call per level.
std::string Repeated(std::string_view text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// Every case starts from an empty site, runs "new" once, then checks both what the project file
// stores and the whole text that was printed, so a wrong "(found)" or a missing hint fails as
// surely as a wrong title.
TEST_F(ProjectNewDefaultsTest, StartPageAndTitleComeFromTheSite) {
  // Longer than the title limit, yet with its tags still under 32 kB (30000 + 15 bytes), so that
  // the limit on the title and not the limit on the bytes read is what cuts it.
  const std::string huge(30000, 'x');
  // 300 bytes in all. The expected title is a plain byte cut at kMostPageTitleBytes, which gives
  // whole characters only while that limit is even; an odd limit needs another expectation here.
  std::string accented;
  for (int i = 0; i < 150; ++i) accented += "\xc3\xa9";  // é, two bytes each
  // The case at the 32 kB mark is built to end exactly there: "<!--" is 4 bytes, "-->" 3,
  // "<title>" 7, "On time" 7 and "</title>" 8, together 29, and the dashes fill the other 32768 -
  // 29. A change to that title's length must change the 29 as well.
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // in the site
    std::vector<std::string> options;                        // besides --web-dir
    std::string start_page;                                  // in the site, "" for none
    std::string title;
    bool found;  // the start page was found, not given
  } cases[] = {
      {"index.html and its title",
       {{"index.html", "<html><head><title>\n  Our  Site &amp; Co\t</title></head></html>"}},
       {},
       "index.html",
       "Our Site & Co",
       true},
      {"no index.html", {{"index.htm", "<title>Old</title>"}}, {}, "", "", false},
      {"a start page given",
       {{"index.html", "<title>Index</title>"}, {"home.htm", "<title>Home</title>"}},
       {"--start-page", "home.htm"},
       "home.htm",
       "Home",
       false},
      {"a title given",
       {{"index.html", "<title>Index</title>"}},
       {"--title", "Mine"},
       "index.html",
       "Mine",
       true},
      {"an empty title given",
       {{"index.html", "<title>Index</title>"}},
       {"--title", ""},
       "index.html",
       "",
       true},
      {"no title element", {{"index.html", "<p>Hello</p>"}}, {}, "index.html", "", true},
      {"the title of an SVG picture",
       {{"index.html", "<body><svg><title>Picture</title></svg></body>"}},
       {},
       "index.html",
       "",
       true},
      {"hostile characters",
       {{"index.html", "<title>\033]0;pwned\a<script>x</script>\xc2\x9b\r\nend</title>"}},
       {},
       "index.html",
       "]0;pwned<script>x</script> end",
       true},
      {"bytes that are no UTF-8",
       {{"index.html", "<title>Caf\xe9 \xff\xfe bar</title>"}},
       {},
       "index.html",
       "Caf bar",
       true},
      {"a huge title",
       {{"index.html", "<title>" + huge + "</title>"}},
       {},
       "index.html",
       huge.substr(0, kMostPageTitleBytes),
       true},
      {"a title cut between characters",
       {{"index.html", "<title>" + accented + "</title>"}},
       {},
       "index.html",
       accented.substr(0, kMostPageTitleBytes),
       true},
      {"a title ending past the first 32 kB",
       {{"index.html", "<head><!--" + std::string(32 << 10, '-') + "--><title>Late</title>"}},
       {},
       "index.html",
       "",
       true},
      {"a title ending at the 32 kB mark",
       {{"index.html", "<!--" + std::string((32 << 10) - 29, '-') + "--><title>On time</title>"}},
       {},
       "index.html",
       "On time",
       true},
      {"a title before deep nesting",
       {{"index.html", "<title>Deep</title>" + Repeated("<div>", 200000)}},
       {},
       "index.html",
       "Deep",
       true},
      {"a title behind deep nesting",
       {{"index.html", Repeated("<b><i>", 100000) + "<title>Deep</title>"}},
       {},
       "index.html",
       "",
       true},
      {"an end tag of the title in any case",
       {{"index.html", "<TITLE>Shouting</TiTlE >" + Repeated("<div>", 200000)}},
       {},
       "index.html",
       "Shouting",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Files of the case before must go, or its index.html would be found in the next one. The
    // project file is removed too, so that each run creates it anew; removing one that is not
    // there is no error.
    std::filesystem::remove_all(PathOf("site"));
    std::filesystem::create_directories(PathOf("site"));
    std::filesystem::remove(Project());
    for (const auto& [name, content] : c.files) WriteFile("site/" + name, content);
    std::vector<std::string> args = {"new", Project(), "--web-dir", Site()};
    for (const std::string& option : c.options) {
      // Only this one name is turned into a full path below the site. Other options and values,
      // the empty title included, are passed as the case has them.
      args.push_back(option == "home.htm" ? Site() + "/home.htm" : option);
    }
    const Result run = Run(args);
    ASSERT_EQ(run.status, kExitOk) << run.err;
    const ProjectModel model = OpenProject(Project());
    // Without a start page the expected value stays empty, rather than becoming the site's path
    // with a bare "/" behind it.
    const std::string start_page = c.start_page.empty() ? "" : Site() + "/" + c.start_page;
    EXPECT_EQ(model.Fields.start_page, start_page);
    EXPECT_EQ(model.Fields.title, c.title);
    std::string says;
    if (c.found) says += "Start page: " + start_page + " (found)\n";
    // The size is tested first because most cases have no options, and the first element of an
    // empty list must not be read. An empty title counts as given too.
    const bool title_given = c.options.size() == 2 && c.options[0] == "--title";
    if (!title_given && !c.title.empty()) says += "Title: " + c.title + " (from the start page)\n";
    // With no index.html, for example, only this line is expected, with StartPage=FILE in it,
    // since the user still has to name the page.
    says += "Created " + Project() + ". Next: quorvexc set " + Project() +
            (start_page.empty() ? " StartPage=FILE" : "") + " WebExFile=PATH\n";
    EXPECT_EQ(run.out, says);
  }
}

// An index.html that leads out of the web directory is not the start page.
TEST_F(ProjectNewDefaultsTest, IndexLinkedOutsideTheSiteIsNotTaken) {
  WriteFile("elsewhere.html", "<title>Elsewhere</title>");
  // Creating a link makes no directories, so the site directory must be there already from the
  // fixture's setup.
  std::filesystem::create_symlink(PathOf("elsewhere.html"), PathOf("site/index.html"));
  const Result run = Run({"new", Project(), "--web-dir", Site()});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const ProjectModel model = OpenProject(Project());
  EXPECT_EQ(model.Fields.start_page, "");
  // The title stays empty as well: "Elsewhere" here would mean that the file behind the link had
  // been read.
  EXPECT_EQ(model.Fields.title, "");
}

}  // namespace
}  // namespace quorvex
