// What a compile stores of a protected page, whatever the site's folders,
// links and names look like: every protected page encrypted under exactly one
// name, or a failed compile that names the page and leaves no output.
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>

#include "archive/ascii.h"
#include "project/setting_keys.h"
#include "tests/compiler/compile_fixture.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using testing::CompileTest;
using testing::OutputEntry;

// Every protected page of the fixture carries this text; nothing readable
// without a password may hold it.
constexpr const char* kSecret = "Members only: the secret recipe";

// The table test below reruns SetUp and TearDown by hand for each of its cases, so what they do
// must bear repeating within one test. The helpers share model_, which the tests edit before a
// compile, and read the result back from out/site.
class SiteProtectionTest : public CompileTest {
 protected:
  // The page is protected after the base has set up, so a case's own changes start from a site
  // that already has one protected page.
  void SetUp() override {
    CompileTest::SetUp();
    Protect(Path("site/members.htm"), "members-password");
  }

  // Compiles; returns the error's message, "" on success.
  std::string CompileError() {
    // Both ways of not finishing give a text: a thrown error its message, a cancelled compile
    // "(cancelled)". Comparing with "" therefore rules out both. Something thrown that is no
    // std::exception passes through and fails the test.
    try {
      if (!compiler_.CompileBtnClick()) return "(cancelled)";
    } catch (const std::exception& error) {
      return error.what();
    }
    return "";
  }

  // The text of every entry of the output that reads without a password.
  std::vector<std::pair<std::string, std::string>> ReadableEntries() const {
    // Encrypted entries are left out, so a search for kSecret in the result covers just what a
    // reader without a password gets. An entry that gives no text when extracted counts as empty.
    std::vector<std::pair<std::string, std::string>> readable;
    for (const OutputEntry& entry : Entries(Path("out/site"))) {
      if (entry.encrypted) continue;
      readable.emplace_back(entry.name, Extract(Path("out/site"), entry.name).value_or(""));
    }
    return readable;
  }

  // The entries of the output named `name`, letter case ignored; only the
  // encrypted ones when asked.
  int EntriesNamed(const std::string& name, bool encrypted = false) const {
    int count = 0;
    for (const OutputEntry& entry : Entries(Path("out/site"))) {
      // With `encrypted` false the bracket holds for every entry; with it true only for encrypted
      // ones. Ignoring letter case makes "Members.htm" beside "members.htm" count as 2, so a
      // second copy under a respelled name shows up.
      if (AsciiEqualIgnoreCase(entry.name, name) && (entry.encrypted || !encrypted)) ++count;
    }
    return count;
  }

  // Makes `page` the only protected page.
  void ProtectOnly(const std::string& page, const std::string& password) {
    // Pages and passwords are two lists that PlanSite takes side by side, so both are emptied
    // together; clearing one alone would leave an old password or page behind.
    model_.PagesForPasswords = LineList();
    model_.PagePasswords = LineList();
    Protect(page, password);
  }

  // The target is written into the link as given, while the link's own name goes through Path. A
  // relative target thus counts from the link's folder: Link("../c", "site/a/b") leads to site/c.
  // The target need not exist, which the broken-link cases rely on.
  void Link(const std::string& target, const std::string& name) const {
    fs::create_symlink(target, Path(name));
  }
};

// One site layout and what must come of it. With `error` set the other expectations are not looked
// at, as the loop goes on to the next case. With `error` null an empty `passed_over` is itself a
// demand: the compile must report nothing.
struct Case {
  const char* name;
  std::function<void()> arrange;
  // A part of the compile's error; none when the compile must succeed.
  const char* error;
  // Passed over by a successful compile: a part of the path, a part of the
  // reason.
  std::vector<std::pair<std::string, std::string>> passed_over = {};
  // Entries a successful compile must hold ("\" separators) and must not.
  std::vector<std::string> present = {};
  std::vector<std::string> absent = {};
};

// The cases change the site, the web directory or the list of protected pages, and one loop then
// checks the same rules on each of them. A new layout needs just a new row.
TEST_F(SiteProtectionTest, ProtectedPagesAreStoredOnceEncryptedOrTheCompileFails) {
  const Case cases[] = {
      {"PlainSite", [] {}, nullptr, {}, {"members.htm", "img\\prices.htm"}},
      {"WebDirectoryMovedAfterProtecting",
       [this] {
         // The list of protected pages keeps the path site/members.htm, which is gone after the
         // rename. The compile has to stop there, since the page now in moved/ would otherwise be
         // stored without its password.
         fs::rename(Path("site"), Path("moved"));
         model_.Fields.web_dir = Path("moved");
         model_.Fields.start_page = Path("moved/index.htm");
       },
       "cannot be found"},
      {"WebDirectoryChangedToACopy",
       [this] {
         // Unlike after a rename, the listed page still exists in site/, so looking for the file
         // is not enough: it must also belong to the directory being compiled.
         fs::copy(Path("site"), Path("copy"), fs::copy_options::recursive);
         model_.Fields.web_dir = Path("copy");
       },
       "lies outside the web directory"},
      {"SiblingFolderStartingLikeTheWebDirectory",
       [this] {
         // The path of site2 begins with the whole path of site. Comparing the two as plain text,
         // without a separator at the end, would take this page for one inside the web directory.
         fs::create_directories(Path("site2"));
         WriteText("site2/members.htm", kSecret);
         ProtectOnly(Path("site2/members.htm"), "pw");
       },
       "lies outside the web directory"},
      {"PageNamedThroughALinkToTheWebDirectory",
       [this] {
         // The listed path does not begin with the web directory's, yet both lead to one file. The
         // walk of site/ meets it as members.htm, and there it must still be known as protected.
         Link(Path("site"), "site-link");
         ProtectOnly(Path("site-link/members.htm"), "pw");
       },
       nullptr,
       {},
       {"members.htm"}},
      {"WebDirectoryThroughALink",
       [this] {
         // The reverse of the case before: the page is listed by its direct path while the walk
         // starts from the link.
         Link(Path("site"), "site-link");
         model_.Fields.web_dir = Path("site-link");
       },
       nullptr,
       {},
       {"members.htm", "img\\prices.htm"}},
      {"LinkToTheProtectedPage", [this] { Link("members.htm", "site/alias.htm"); },
       "alias.htm is another name for the protected page"},
      {"LinkedFolderHoldingTheProtectedPage",
       [this] { Link(".", "site/mirror"); },
       nullptr,
       {{"mirror", "a link to a folder that holds it"}}},
      {"FolderLinkReachingTheProtectedPage",
       [this] {
         // The file itself has one name, but the folder link open -> private gives it a second
         // path, open/members.htm. Going through that link without comparing files would store the
         // page again, unprotected.
         fs::create_directories(Path("site/private"));
         fs::rename(Path("site/members.htm"), Path("site/private/members.htm"));
         ProtectOnly(Path("site/private/members.htm"), "pw");
         Link("private", "site/open");
       },
       "open/members.htm is another name for the protected page"},
      {"HardLinkToTheProtectedPage",
       [this] { fs::create_hard_link(Path("site/members.htm"), Path("site/img/copy.htm")); },
       "copy.htm is another name for the protected page"},
      {"ProtectedPageIsALink",
       [this] {
         // Here the listed name is the link and real.htm the file. The walk meets both, so the
         // page again has two names, whichever of them is the listed one.
         fs::rename(Path("site/members.htm"), Path("site/real.htm"));
         Link("real.htm", "site/members.htm");
       },
       "members.htm is another name for the protected page"},
      {"LinkToAPlainFileIsStoredUnderItsName",
       [this] { Link("index.htm", "site/home.htm"); },
       nullptr,
       {},
       {"home.htm", "index.htm"}},
      {"LinksLeavingTheSiteAreNotFollowed",
       [this] {
         // The project file lies beside the site and holds a password, so following the link to it
         // would put that password into the output. Two of the links are relative and one is
         // absolute; all of them must be reported.
         WriteText("project.qvx", "PagePasswords: members-password");
         Link("../..", "site/up");
         Link("../project.qvx", "site/project.qvx");
         Link(Path("work"), "site/work");
       },
       nullptr,
       {{"site/up", "leads out of the web directory"},
        {"site/project.qvx", "leads out of the web directory"},
        {"site/work", "leads out of the web directory"}},
       {"members.htm"},
       {"project.qvx", "up\\site\\members.htm"}},
      {"LinkLoopEnds",
       [this] {
         // a/b leads to c and c/d leads back to a. From a the walk goes a, a/b, then stops at
         // a/b/d, which is a again; from c it stops at c/d/b likewise. Each file is thus stored
         // under two names, which is allowed for pages without a password.
         fs::create_directories(Path("site/a"));
         fs::create_directories(Path("site/c"));
         WriteText("site/a/x.htm", "x");
         WriteText("site/c/y.htm", "y");
         Link("../c", "site/a/b");
         Link("../a", "site/c/d");
       },
       nullptr,
       {{"site/a/b/d", "a link to a folder that holds it"},
        {"site/c/d/b", "a link to a folder that holds it"}},
       {"a\\x.htm", "a\\b\\y.htm", "c\\y.htm", "c\\d\\x.htm"}},
      {"BrokenLinkIsReported",
       [this] { Link("gone.htm", "site/dead.htm"); },
       nullptr,
       {{"site/dead.htm", "a link to nothing"}}},
      {"PipeIsReported",
       [this] { ASSERT_EQ(mkfifo(Path("site/pipe").c_str(), 0600), 0); },
       nullptr,
       {{"site/pipe", "a pipe"}}},
      {"ControlEntryNameWebPrefs", [this] { WriteText("site/WebPrefs", "ID=1"); },
       "WebPrefs has the name of an entry the compile writes itself"},
      {"ControlEntryNamePagesInOtherCase", [this] { WriteText("site/pAGES", ""); },
       "pAGES has the name of an entry the compile writes itself"},
      {"ControlEntryNameAnimationInOtherCase", [this] { WriteText("site/DEF.AVI", "RIFF"); },
       "DEF.AVI has the name of an entry the compile writes itself"},
      {"ControlEntryNamesBelowTheRootAreSiteFiles",
       [this] { WriteText("site/img/Pages", "a page list of the site's own"); },
       nullptr,
       {},
       {"img\\Pages"}},
      {"ProtectedPageMissing", [this] { fs::remove(Path("site/members.htm")); },
       "members.htm cannot be found"},
      {"ProtectedPageInAHiddenFolder",
       [this] {
         // The page exists and lies inside the web directory, so those two checks pass. It still
         // gets no entry, and a compile that kept quiet would leave the user believing the page
         // was in the output.
         fs::create_directories(Path("site/.private"));
         WriteText("site/.private/members.htm", kSecret);
         ProtectOnly(Path("site/.private/members.htm"), "pw");
       },
       "is not among the files the compile adds"},
      {"ProtectedPageIsAFolder", [this] { ProtectOnly(Path("site/img"), "pw"); },
       "img is not a file"},
      {"ProtectedPageListedTwiceUnderTwoNames",
       [this] {
         // The two listings differ as text and carry different passwords but lead to one file, and
         // one entry cannot be stored under both passwords.
         Link(Path("site"), "site-link");
         Protect(Path("site-link/members.htm"), "other");
       },
       "is listed twice"},
      {"NamesDifferingInLetterCaseOnly",
       [this] { WriteText("site/Index.htm", "another index"); },
       nullptr,
       {{"site/", "only in letter case"}}},
      {"ProtectedPageDifferingInLetterCaseFromAnother",
       [this] { WriteText("site/MEMBERS.htm", "public members page"); },
       "differ only in letter case"},
      {"WildcardCharactersInNames",
       [this] {
         // Read as a pattern, "faq?.htm" would also match faqA.htm, and the wrong file might be
         // encrypted or fetched. The secret text is in the protected files only, so a mix-up shows
         // as readable secret text or as a wrong extract.
         WriteText("site/p<1>.htm", kSecret);
         WriteText("site/p1.htm", "public page one");
         WriteText("site/faq?.htm", kSecret);
         WriteText("site/faqA.htm", "public questions");
         Protect(Path("site/p<1>.htm"), "pw1");
         Protect(Path("site/faq?.htm"), "pw2");
       },
       nullptr,
       {},
       {"p<1>.htm", "p1.htm", "faq?.htm", "faqA.htm"}},
      {"WebDirectoryWithWildcardCharacters",
       [this] {
         // The web directory, the start page and the protected page all hold the folder's path, so
         // all three have to follow the rename.
         fs::rename(Path("site"), Path("my<site>"));
         model_.Fields.web_dir = Path("my<site>");
         model_.Fields.start_page = Path("my<site>/index.htm");
         ProtectOnly(Path("my<site>/members.htm"), "pw");
       },
       nullptr,
       {},
       {"index.htm", "members.htm", "img\\prices.htm"}},
      {"FolderNamedLikeADrive",
       [this] {
         // In an entry name "a:\b.htm" looks like a path on a drive. If the "a:" were dropped, the
         // file would fall on b.htm at the root, so both files exist and each must have its own
         // entry.
         fs::create_directories(Path("site/a:"));
         WriteText("site/a:/b.htm", "in a:");
         WriteText("site/b.htm", "at the root");
       },
       nullptr,
       {},
       {"a:\\b.htm", "b.htm"}},
      {"BackslashInAName",
       [this] { WriteText("site/x\\y.htm", "x"); },
       nullptr,
       {{"x\\y.htm", "its name holds a \\"}},
       {},
       {"x\\y.htm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case on a fresh copy of the fixture.
    SiteProtectionTest::TearDown();
    // One fixture object serves all the cases, and SetUp has already run once before the test's
    // body. The folder is emptied, and the model and the port's reports are replaced, so that no
    // link, protected page or report of one case reaches the next.
    fs::remove_all(dir_.Path());
    fs::create_directories(dir_.Path());
    model_ = ProjectModel();
    port_ = testing::ScriptedPort();
    SetUp();

    c.arrange();
    const std::string error = CompileError();
    if (c.error != nullptr) {
      // A compile that wrongly succeeds gives "", in which no part is found, so this line catches
      // that as well.
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_FALSE(fs::exists(Path("out/site"))) << "a failed compile leaves no output";
      continue;
    }
    // ASSERT leaves the whole test, so the cases after a failing one do not run.
    ASSERT_EQ(error, "");
    for (const auto& [name, text] : ReadableEntries()) {
      EXPECT_EQ(text.find(kSecret), std::string::npos) << name << " holds a protected page";
    }
    // The plan is made again from the same model to learn the entry name, the password and the
    // listed path of each protected page. The checks below therefore follow whatever the case
    // protected, without a list in the table.
    for (const PlannedPage& page :
         PlanSite(model_.Fields.web_dir, model_.PagesForPasswords, model_.PagePasswords).pages) {
      // The two counts belong together: the first rules out a second entry of that name, the
      // second shows that the one entry is encrypted.
      EXPECT_EQ(EntriesNamed(page.entry_name), 1) << page.entry_name;
      EXPECT_EQ(EntriesNamed(page.entry_name, /*encrypted=*/true), 1) << page.entry_name;
      EXPECT_EQ(Extract(Path("out/site"), page.entry_name, page.password), ReadText(page.listed));
    }
    for (const std::string& name : c.present) EXPECT_EQ(EntriesNamed(name), 1) << name;
    for (const std::string& name : c.absent) EXPECT_EQ(EntriesNamed(name), 0) << name;
    for (const auto& [path, reason] : c.passed_over) {
      // Path and reason must be found in the same report; a match spread over two reports does not
      // count.
      const bool told =
          std::any_of(port_.passed_over.begin(), port_.passed_over.end(), [&](const auto& report) {
            return report.first.find(path) != std::string::npos &&
                   report.second.find(reason) != std::string::npos;
          });
      EXPECT_TRUE(told) << path << ": " << reason;
    }
    // Only cases that list nothing demand silence. Where a report is expected, further ones are
    // let through.
    if (c.passed_over.empty()) {
      EXPECT_TRUE(port_.passed_over.empty());
    }
  }
}

// The files the site's walk passes over, as "path: reason" lines, walked by
// a user without the rights of root (who reads everything): a child process
// that runs as "nobody" when the test runs as root.
std::set<std::string> PassedOverByAnOrdinaryUser(const std::string& web_dir) {
  // The rights are given up in a child because a process that has dropped root for good cannot
  // take it back, and the test still has to clean up. The child sends its findings through the
  // pipe.
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe");
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    // The group has to change first: once the user is no longer root, setgid to a foreign group is
    // refused. The child leaves with _exit so that it does not run the exit handlers of the test
    // program it was forked from.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    std::string lines;
    // With no protected pages listed, the plan cannot fail on one, and the result depends on the
    // files' rights alone.
    for (const PassedOverFile& file : PlanSite(web_dir, LineList(), LineList()).passed_over) {
      lines += file.path + ": " + file.reason + "\n";
    }
    // write returns -1 on failure, hence the signed comparison. A short write counts as failure
    // too, so a cut-off list is never taken for a whole one.
    const bool written =
        write(pipe_ends[1], lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
    _exit(written ? 0 : 3);
  }
  // While the parent holds its own copy of the writing end, read would wait for more data instead
  // of reporting the end.
  close(pipe_ends[1]);
  std::string text;
  char buffer[4096];
  // The pipe is emptied before waitpid. The other way round, a child with more lines than the pipe
  // holds would block in write while the parent waited for it to end.
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, got);
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the walk's child failed";
  std::set<std::string> lines;
  // Each line ends in a line break, so nothing is lost by stopping at the last one. The set makes
  // the result independent of the order of the walk.
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.insert(text.substr(start, end - start));
  }
  return lines;
}

TEST_F(SiteProtectionTest, UnreadableFilesAndFoldersArePassedOverWithTheirReason) {
  WriteText("site/locked.htm", "locked");
  fs::create_directories(Path("site/closed"));
  WriteText("site/closed/inside.htm", "inside");
  // Everything else may be read by anyone, so that "nobody" can walk it.
  for (const std::string& path : {dir_.Path().string(), Path("site"), Path("site/img")}) {
    // This replaces the folder's whole mode. Others need the execute right as well as the read
    // right: without it "nobody" could list the names but not reach the files.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  }
  for (const char* file :
       {"site/index.htm", "site/members.htm", "site/img/logo.svg", "site/img/prices.htm"}) {
    fs::permissions(Path(file), fs::perms::others_read, fs::perm_options::add);
  }
  // The rights go last, after the files inside have been written. Taking them from the owner too
  // makes the test work when it runs as an ordinary user and no switch to "nobody" happens.
  fs::permissions(Path("site/locked.htm"), fs::perms::none);
  fs::permissions(Path("site/closed"), fs::perms::none);

  const std::set<std::string> passed_over = PassedOverByAnOrdinaryUser(Path("site"));
  // The owner's rights come back before the comparison, so that the folder can be emptied and
  // removed whatever the result.
  fs::permissions(Path("site/closed"), fs::perms::owner_all);
  // The closed folder gives one line, marked by its "/" at the end; inside.htm gets none, as the
  // walk never sees it.
  EXPECT_EQ(passed_over,
            (std::set<std::string>{
                Path("site/locked.htm") + ": cannot be read: Permission denied",
                Path("site/closed/") + ": the folder cannot be read: Permission denied",
            }));
}

TEST_F(SiteProtectionTest, StrictCompileFailsOnAPassedOverFileBeforeTheOldOutputGoes) {
  fs::create_directories(Path("out"));
  WriteText("out/site", "the old program");
  // Overwriting is on, so the old output survives because the compile failed in time and not
  // because replacing it was refused.
  model_.PrefsList.SetValue(kOverwrite, "1");
  // Two broken links are needed to see both halves of the message: it names one file and counts
  // the other as "(and 1 more)", while the port hears of both.
  Link("gone.htm", "site/dead.htm");
  Link("gone2.htm", "site/dead2.htm");
  compiler_.Strict = true;
  const std::string error = CompileError();
  EXPECT_NE(error.find("cannot be added: a link to nothing"), std::string::npos) << error;
  EXPECT_NE(error.find("(and 1 more)"), std::string::npos) << error;
  EXPECT_EQ(ReadText(Path("out/site")), "the old program");
  EXPECT_EQ(port_.passed_over.size(), 2u) << "every file is told before the compile fails";
}

TEST_F(SiteProtectionTest, FailedPlanLeavesTheOldOutputAlone) {
  fs::create_directories(Path("out"));
  WriteText("out/site", "the old program");
  model_.PrefsList.SetValue(kOverwrite, "1");
  // The second name for the protected page makes the plan fail without Strict. Neither the old
  // output nor the working folder may show a trace of the attempt.
  Link("members.htm", "site/alias.htm");
  EXPECT_NE(CompileError(), "");
  EXPECT_EQ(ReadText(Path("out/site")), "the old program");
  EXPECT_TRUE(LeftInWorkDir().empty());
}

TEST_F(SiteProtectionTest, WholeSitePasswordEncryptsEverySiteFile) {
  model_.PrefsList.SetValue(kEncryptWholeSite, "1");
  model_.PrefsList.SetValue(kWebPassword, "site-password");
  ASSERT_EQ(CompileError(), "");
  const std::string output = Path("out/site");
  for (const OutputEntry& entry : Entries(output)) {
    // This compares the two flags in both directions: an encrypted entry must use AES-256, and a
    // plain one must not claim to.
    EXPECT_EQ(entry.aes256, entry.encrypted) << entry.name;
    // Just the animation and the page list stay readable. WebPrefs is encrypted along with the
    // site's files.
    EXPECT_EQ(entry.encrypted, entry.name != "def.avi" && entry.name != "Pages") << entry.name;
  }
  // Three outcomes are told apart: no password gives nothing, the site's password opens ordinary
  // files, and members.htm opens with its own password but not with the site's.
  EXPECT_EQ(Extract(output, "index.htm"), std::nullopt);
  EXPECT_EQ(Extract(output, "index.htm", "site-password"), ReadText(Path("site/index.htm")));
  EXPECT_EQ(Extract(output, "img\\logo.svg", "site-password"), ReadText(Path("site/img/logo.svg")));
  EXPECT_EQ(Extract(output, "members.htm", "site-password"), std::nullopt)
      << "a protected page keeps its own password";
  EXPECT_EQ(Extract(output, "members.htm", "members-password"), ReadText(Path("site/members.htm")));
  EXPECT_TRUE(Extract(output, "WebPrefs", "site-password")->starts_with("ID="));
}

}  // namespace
}  // namespace quorvex
