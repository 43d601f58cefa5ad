// What the compile gives the viewer besides the site: the link buttons and
// the project's icon, carried in "WebPrefs".
#include "compiler/viewer_links.h"

#include <filesystem>

#include "archive/base64.h"
#include "project/link_buttons.h"
#include "project/setting_keys.h"
#include "tests/compiler/compile_fixture.h"

namespace quorvex {
namespace {

using testing::CompileTest;

// The lines of the output's "WebPrefs" whose key starts with `prefix`.
std::vector<std::string> LinesStartingWith(const std::optional<std::string>& web_prefs,
                                           const std::string& prefix) {
  // EXPECT is used because ASSERT cannot stand in a function that returns a value. A missing entry
  // is reported here and then read as empty text.
  EXPECT_TRUE(web_prefs.has_value());
  LineList lines;
  lines.SetText(web_prefs.value_or(""));
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    // Only the start of a line counts, so "Link" finds Link1 and the like but not a key that
    // merely contains the word. The order of the entry is kept, and the tests compare it.
    if (line.starts_with(prefix)) found.push_back(line);
  }
  return found;
}

// Expected lines go through the same LinkLine as the input, so most cases test which links are
// stored and how targets are named. The coding itself is pinned by the case that spells out its
// result by hand.
std::string Line(const std::string& caption, const std::string& target) {
  return LinkLine({caption, target});
}

TEST_F(CompileTest, LinkButtonsGoToTheViewerOnlyWhenProvided) {
  const std::string site = Path("site");
  // `provide` is the value given to ProvideLinks, with "" for a missing setting. `lines` are rows
  // as the project holds them, coded captions included. An empty `expected` means that no Link
  // line may appear.
  struct Case {
    const char* name;
    const char* provide;
    std::vector<std::string> lines;
    std::vector<std::string> expected;  // the Link lines of "WebPrefs"
  };
  // Two rows hold a javascript link that would end the compile if it were looked at: once as the
  // sixth line and once with ProvideLinks 0. Their success shows that unused links are not even
  // checked. In the row with blanks, Home is the third line but becomes Link1.
  const Case cases[] = {
      {"addresses kept as they are",
       "1",
       {Line("Home page", "https://example.org/a?b=1&c=%41"),
        Line("Write", "mailto:me@example.org"), Line("Old", "HTTP://example.org")},
       {"Link1=" + Line("Home page", "https://example.org/a?b=1&c=%41"),
        "Link2=" + Line("Write", "mailto:me@example.org"),
        "Link3=" + Line("Old", "HTTP://example.org")}},
      {"site files relative, full or roundabout, named as the viewer names them",
       "1",
       {Line("Prices", "img/prices.htm"), Line("Members", site + "/members.htm"),
        Line("Back", "./img/../index.htm")},
       {"Link1=" + Line("Prices", "img\\prices.htm"), "Link2=" + Line("Members", "members.htm"),
        "Link3=" + Line("Back", "index.htm")}},
      {"captions with tabs, line breaks and percent signs survive",
       "1",
       {Line("50% off\tnow\r\n", "index.htm")},
       {"Link1=50%25 off%09now%0D%0A\tindex.htm"}},
      {"empty rows are no buttons; the next button takes the free number",
       "1",
       {"", Line("", ""), Line("Home", "index.htm")},
       {"Link1=" + Line("Home", "index.htm")}},
      {"only the first five lines count",
       "1",
       {Line("1", "index.htm"), Line("2", "index.htm"), Line("3", "index.htm"),
        Line("4", "index.htm"), Line("5", "index.htm"), Line("6", "javascript:alert(1)")},
       {"Link1=" + Line("1", "index.htm"), "Link2=" + Line("2", "index.htm"),
        "Link3=" + Line("3", "index.htm"), "Link4=" + Line("4", "index.htm"),
        "Link5=" + Line("5", "index.htm")}},
      {"ProvideLinks 0 stores nothing, not even a bad link",
       "0",
       {Line("Home", "https://example.org"), Line("Bad", "javascript:alert(1)")},
       {}},
      {"ProvideLinks missing stores nothing", "", {Line("Home", "https://example.org")}, {}},
  };
  // Every case compiles to the same out/site, so from the second one on there is an output to
  // replace.
  model_.PrefsList.SetValue(kOverwrite, "1");
  const ProjectModel original = model_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Links are added and never removed below, so without this the rows of earlier cases would
    // pile up and use the five places.
    model_ = original;
    model_.PrefsList.SetValue(kProvideLinks, c.provide);
    for (const std::string& line : c.lines) model_.LinksList.Add(line);
    // Without this stop a cancelled compile would leave the output of the case before, and the
    // next line would read that.
    ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
    EXPECT_EQ(LinesStartingWith(Extract(Path("out/site"), "WebPrefs"), "Link"), c.expected);
  }
}

TEST_F(CompileTest, ALinkThatCannotWorkEndsTheCompileBeforeTheOldOutputIsTouched) {
  std::filesystem::create_directories(Path("out"));
  // The hidden file and outside.htm really exist, so the refusals below come from where they lie
  // and not from a file that is missing.
  std::filesystem::create_directories(Path("site/.git"));
  WriteText("site/.git/config", "hidden");
  WriteText("outside.htm", "not in the site");
  const std::string site = Path("site");
  struct Case {
    std::string line;
    std::string message;
  };
  // This message is for addresses of a kind that is not allowed. The target appears in it exactly
  // as the user wrote it.
  const auto refused = [](const std::string& caption, const std::string& target) {
    return "The link button \"" + caption + "\" links to \"" + target +
           "\": only http, https and mailto addresses and the site's own files can be linked.";
  };
  // This one is for targets taken as files. The site's folder is shown with a slash, and the full
  // stop of the sentence follows it, hence "/." at the end.
  const auto not_in_site = [&](const std::string& caption, const std::string& target) {
    return "The link button \"" + caption + "\" links to \"" + target +
           "\", which is not a file of the site in " + site + "/.";
  };
  const Case cases[] = {
      {Line("Run", "javascript:alert(1)"), refused("Run", "javascript:alert(1)")},
      {Line("Disk", "file:///etc/passwd"), refused("Disk", "file:///etc/passwd")},
      {Line("Data", "data:text/html,hi"), refused("Data", "data:text/html,hi")},
      {Line("Files", "ftp://example.org/f"), refused("Files", "ftp://example.org/f")},
      {Line("Script", " JavaScript:alert(1)"), not_in_site("Script", " JavaScript:alert(1)")},
      {Line("Web", "https:example.org"),
       "The link button \"Web\" links to \"https:example.org\", which is not a complete address."},
      {Line("Web", "http:///path"),
       "The link button \"Web\" links to \"http:///path\", which is not a complete address."},
      {Line("Mail", "mailto:"),
       "The link button \"Mail\" links to \"mailto:\", which is not a complete address."},
      {Line("Web", "https://example.org/a b"),
       "The link button \"Web\" links to \"https://example.org/a b\", which holds blanks or "
       "control characters; write them as %20 and the like."},
      {Line("Up", "../outside.htm"), not_in_site("Up", "../outside.htm")},
      {Line("Abs", Path("outside.htm")), not_in_site("Abs", Path("outside.htm"))},
      {Line("Gone", "missing.htm"), not_in_site("Gone", "missing.htm")},
      {Line("Folder", "img"), not_in_site("Folder", "img")},
      {Line("Root", site), not_in_site("Root", site)},
      {Line("Hidden", ".git/config"), not_in_site("Hidden", ".git/config")},
      {Line("Case", "INDEX.htm"), not_in_site("Case", "INDEX.htm")},
      {Line("", "index.htm"), "The link button that links to \"index.htm\" has no caption."},
      {Line("Nowhere", ""), "The link button \"Nowhere\" has no link."},
  };
  model_.PrefsList.SetValue(kOverwrite, "1");
  const ProjectModel original = model_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The old output is written anew for each case, so a case that wrongly replaced it does not
    // spoil the check of the next one.
    WriteText("out/site", "the old program");
    model_ = original;
    model_.PrefsList.SetValue(kProvideLinks, "1");
    // A good link comes first, so each case also shows that one bad link ends the compile and is
    // not simply left out beside the good one.
    model_.LinksList.Add(Line("Fine", "index.htm"));
    model_.LinksList.Add(c.line);
    try {
      compiler_.CompileBtnClick();
      // This is reached only when nothing was thrown. An error of another type is not caught below
      // and fails the test by escaping.
      ADD_FAILURE() << "the compile went through";
    } catch (const LinkButtonError& error) {
      // The message is compared whole, since it is what tells the user which button to change and
      // why.
      EXPECT_EQ(error.what(), c.message);
    }
    EXPECT_EQ(ReadText(Path("out/site")), "the old program");
    // Besides the old output, the failure must leave no working file behind and must not record
    // the project as compiled.
    EXPECT_EQ(LeftInWorkDir(), std::vector<std::string>{});
    EXPECT_EQ(model_.PrefsList.Value(kLastCompiled), "");
  }
}

TEST_F(CompileTest, TheProjectsIconGoesToTheViewerOnlyWhenItIsUsed) {
  // An icon file's head (one picture) and some picture bytes.
  std::vector<uint8_t> icon = {0, 0, 1, 0, 1, 0, 32, 32, 16, 0, 1, 0, 4, 0};
  // The head is filled up to 200 bytes, which gives a file of plausible size; the filling itself
  // has no meaning.
  icon.resize(200, 0x5a);
  // The expected text codes all 200 bytes, head included, so the viewer gets the icon file
  // unchanged. In Base64 this makes 268 characters: 67 groups of four.
  const std::string coded =
      Base64Encoded({reinterpret_cast<const char*>(icon.data()), icon.size()});
  // The first 50 bytes keep the valid head, so this one can be turned down only for its length.
  std::vector<uint8_t> small = icon;
  small.resize(50);
  std::vector<uint8_t> not_an_icon = icon;
  // Length and all other bytes stay those of the good icon, so this single byte decides the case.
  not_an_icon[2] = 2;  // a cursor file
  struct Case {
    const char* name;
    const char* custom_icon;
    std::vector<uint8_t> data;
    std::vector<std::string> expected;
  };
  // Only the first row may give an Icon line. In the others the compile must still succeed: an
  // icon that is absent or unusable is left out and is no error.
  const Case cases[] = {
      {"used", "1", icon, {"Icon=" + coded}},
      {"CustomIcon 0", "0", icon, {}},
      {"CustomIcon missing", "", icon, {}},
      {"50 bytes are no icon", "1", small, {}},
      {"no icon", "1", {}, {}},
      {"bytes that are no icon file", "1", not_an_icon, {}},
  };
  model_.PrefsList.SetValue(kOverwrite, "1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The model is not reset between cases. That is enough here because the setting and the icon
    // are both replaced each time, even by empty values.
    model_.PrefsList.SetValue(kCustomIcon, c.custom_icon);
    model_.IconData = c.data;
    ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
    EXPECT_EQ(LinesStartingWith(Extract(Path("out/site"), "WebPrefs"), "Icon"), c.expected);
  }
}

}  // namespace
}  // namespace quorvex
