// Adding files and whole directory trees.
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "archive/zip_errors.h"
#include "platform/file_system.h"
#include "tests/archive/archive_fixture.h"

namespace quorvex {
namespace {

using testing::ArchiveTest;

// Builds small trees under the fixture's dir_, hands paths or patterns to a TZipWriter through
// FilesList, runs AddFiles, then reopens the archive with a TZipReader to see what was stored.
// Sources are named with forward slashes, while stored names use backslashes, so expected names
// read img\logo.gif for site/img/logo.gif. Skipped and missing files are observed through the
// writer's event handlers, which have to be set before AddFiles runs.
class ZipTreeTest : public ArchiveTest {
 protected:
  // Creates the parent folders first, because ofstream does not create them. Writing a name again
  // replaces its content, and the unnamed stream closes at the end of its statement, so the data
  // is in the file before a writer reads it.
  void WriteFile(const std::string& name, const std::string& data) {
    const std::filesystem::path path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
  }

  // A small site: pages, pictures, a hidden file and a version-control folder.
  void MakeSite() {
    // The byte sizes matter to the TotalBytes check: 18, 14, 7, 4, 6 and 8 for the first six
    // files, in this order.
    WriteFile("site/index.htm", "<html>index</html>");
    WriteFile("site/a.html", "<html>a</html>");
    WriteFile("site/README", "read me");
    WriteFile("site/.htaccess", "deny");
    WriteFile("site/img/logo.gif", "GIF89a");
    WriteFile("site/img/icons/x.gif", "GIF89a x");
    WriteFile("site/.git/config", "[core]");
  }

  // A writer set up as the compile adds a site: names relative to the site.
  void SetUpSiteWriter(TZipWriter& writer, const std::string& archive) {
    writer.SetZipName(PathOf(archive));
    writer.SetRelativePaths(true);
    writer.SetRootDir(PathOf("site"));
    // With zaReplace, adding a name that the archive already holds rewrites that entry.
    writer.ZipAction = TZipAction::zaReplace;
  }

  // Names sort by byte value, so a dot comes before capitals and capitals before small letters.
  // Expected lists must be written in that order: .htaccess, README, a.html.
  std::vector<std::string> SortedNames(const std::string& archive) {
    TZipReader reader;
    reader.SetZipName(PathOf(archive));
    std::vector<std::string> names = StoredNames(reader);
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ZipTreeTest, WholeSiteIsAddedWithRelativeNames) {
  MakeSite();
  TZipWriter writer;
  SetUpSiteWriter(writer, "site.web");
  writer.FilesList = {PathOf("site") + "/*"};
  // Seven files exist but six are added: site/.git/config is left out, while the equally hidden
  // .htaccess goes in.
  EXPECT_EQ(writer.AddFiles(), 6);
  EXPECT_EQ(SortedNames("site.web"),
            (std::vector<std::string>{".htaccess", "README", "a.html", "img\\icons\\x.gif",
                                      "img\\logo.gif", "index.htm"}));
  // The sum is 57 bytes of source data; the 6 bytes of .git/config are not part of it.
  EXPECT_EQ(writer.TotalBytes(), 18u + 14 + 7 + 4 + 6 + 8);
  // AddFiles uses up the list, so a second run with the same writer has to fill FilesList again.
  EXPECT_TRUE(writer.FilesList.empty());
}

TEST_F(ZipTreeTest, MasksPrefixesAndRecursion) {
  MakeSite();
  struct Case {
    const char* what;
    std::string pattern;
    bool recurse;
    std::vector<std::string> names;
  };
  const std::string site = PathOf("site");
  // A prefix outranks the recurse flag. With | and recurse true, *.gif finds nothing because the
  // pictures lie below site, not in it; with > and recurse false, it finds both.
  const Case cases[] = {
      {"*.* matches a name without a dot",
       site + "/*.*",
       false,
       {".htaccess", "README", "a.html", "index.htm"}},
      {"*.htm does not match .html", site + "/*.htm", true, {"index.htm"}},
      {"| keeps to one directory", "|" + site + "/*.gif", true, {}},
      {"> walks the tree", ">" + site + "/*.gif", false, {"img\\icons\\x.gif", "img\\logo.gif"}},
      {"a start directory that does not exist", site + "/none/*", true, {}},
      {"a directory part with wildcards", site + "/im?/*", true, {}},
  };
  for (const Case& c : cases) {
    TZipWriter writer;
    SetUpSiteWriter(writer, "m.web");
    // This has to follow SetUpSiteWriter, since turning relative paths on also turns Recurse on
    // and would overwrite a false set earlier.
    writer.Recurse = c.recurse;
    writer.FilesList = {c.pattern};
    writer.AddFiles();
    EXPECT_EQ(SortedNames("m.web"), c.names) << c.what;
    // Names left from one case would otherwise show up in the next, which uses the same archive
    // name. The call returns false rather than failing if there is no such file.
    std::filesystem::remove(PathOf("m.web"));
  }
}

TEST_F(ZipTreeTest, NamesHoldingWildcardCharactersAreFilesWhenTheyExist) {
  // Files come in pairs in which one name, read as a pattern, would match the other: p<1>.htm
  // matches p1.htm, and faq?.htm matches faqA.htm. Only the check for an existing file can then
  // pick the right one.
  WriteFile("site/p<1>.htm", "angle brackets");
  WriteFile("site/p1.htm", "plain");
  WriteFile("site/faq?.htm", "question mark");
  WriteFile("site/faqA.htm", "letter");
  WriteFile("site/my<site>/inner.htm", "inner");
  WriteFile("site/my<site>/deeper/d.htm", "deeper");
  WriteFile("site/mys/other.htm", "other");
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::vector<std::string> stored;
  };
  const std::string site = PathOf("site");
  const Case cases[] = {
      {"an existing name with a set", {site + "/p<1>.htm"}, {"p<1>.htm"}},
      {"the same without a directory part", {"p<1>.htm"}, {"p<1>.htm"}},
      {"an existing name with a question mark", {site + "/faq?.htm"}, {"faq?.htm"}},
      {"a name that exists as no file is a pattern", {site + "/p<0-9>.htm"}, {"p1.htm"}},
      {"a pattern may reach names with wildcard characters",
       {site + "/faq*.htm"},
       {"faq?.htm", "faqA.htm"}},
      {"a start directory whose name holds wildcard characters",
       {site + "/my<site>/*.htm"},
       {"my<site>\\deeper\\d.htm", "my<site>\\inner.htm"}},
      {"one that does not exist adds nothing", {site + "/my<x>/*.htm"}, {}},
  };
  for (const Case& c : cases) {
    TZipWriter writer;
    SetUpSiteWriter(writer, "w.web");
    writer.FilesList = c.names;
    std::vector<std::string> missing;
    writer.OnNoSuchFile = [&](TZipWriter&, const std::string& name) { missing.push_back(name); };
    writer.AddFiles();
    EXPECT_EQ(SortedNames("w.web"), c.stored) << c.what;
    EXPECT_TRUE(missing.empty()) << c.what;
    std::filesystem::remove(PathOf("w.web"));
  }
  // Each entry holds the file its name gives, not one that the name would
  // match as a pattern (the sizes tell them apart).
  TZipWriter writer;
  SetUpSiteWriter(writer, "p.web");
  writer.FilesList = {site + "/p<1>.htm", site + "/faq?.htm"};
  ASSERT_EQ(writer.AddFiles(), 2);
  TZipReader reader;
  reader.SetZipName(PathOf("p.web"));
  reader.OpenArchive();
  // The sizes are those of "question mark" (13) and "angle brackets" (14). The wrong files, p1.htm
  // and faqA.htm, hold 5 and 6 bytes.
  std::map<std::string, int64_t> sizes;
  for (int i = 0; i < reader.EntryCount(); ++i) {
    sizes[reader.Entry(i).StoredName()] = reader.Entry(i).UncompressedSize;
  }
  EXPECT_EQ(sizes, (std::map<std::string, int64_t>{{"faq?.htm", 13}, {"p<1>.htm", 14}}));
}

TEST_F(ZipTreeTest, FolderNamesLikeDrivesAreKeptAndBackslashNamesPassedOver) {
  WriteFile("site/a:/b.htm", "in a:");
  WriteFile("site/b.htm", "top");
  WriteFile("site/x\\y.htm", "backslash");
  WriteFile("site/d\\e/f.htm", "under a backslash folder");
  TZipWriter writer;
  SetUpSiteWriter(writer, "n.web");
  // The second item names a file that the first pattern also reaches, so x\y.htm is reported twice
  // below.
  writer.FilesList = {PathOf("site") + "/*", PathOf("site/x\\y.htm")};
  std::vector<std::pair<int, std::string>> skipped;
  writer.OnSkippingFile = [&](TZipReader&, int reason, const std::string& name, int index, bool&) {
    // The index is -1 because the skipped file is a source on disk, not an entry of the archive.
    EXPECT_EQ(index, -1);
    skipped.emplace_back(reason, name);
  };
  // A backslash separates folders in stored names, so x\y.htm would read as y.htm in a folder x.
  // Such files are skipped, and a:/b.htm and b.htm remain.
  EXPECT_EQ(writer.AddFiles(), 2);
  EXPECT_EQ(SortedNames("n.web"), (std::vector<std::string>{"a:\\b.htm", "b.htm"}));
  // Sorting keeps the check independent of the order in which the directory walk meets the files.
  std::sort(skipped.begin(), skipped.end());
  EXPECT_EQ(skipped, (std::vector<std::pair<int, std::string>>{
                         {kSkipUnstorableName, PathOf("site/d\\e/f.htm")},
                         {kSkipUnstorableName, PathOf("site/x\\y.htm")},
                         {kSkipUnstorableName, PathOf("site/x\\y.htm")}}));

  // Without a directory part only the file's own name counts.
  TZipWriter flat;
  // No relative paths are set here, so d\e/f.htm is stored as f.htm and its folder's backslash
  // does no harm. The backslash in x\y.htm is part of the file's own name and still rules it out.
  flat.SetZipName(PathOf("flat.web"));
  flat.FilesList = {PathOf("site/d\\e/f.htm"), PathOf("site/x\\y.htm")};
  EXPECT_EQ(flat.AddFiles(), 1);
  EXPECT_EQ(SortedNames("flat.web"), std::vector<std::string>{"f.htm"});
}

TEST_F(ZipTreeTest, ExcludeListLeavesFilesOut) {
  MakeSite();
  WriteFile("site/private/secret.htm", "secret");
  TZipWriter writer;
  SetUpSiteWriter(writer, "x.web");
  // Exclusion ignores letter case, as *.GIF drops logo.gif, and its patterns are written with
  // backslashes. It also applies to a file named outright, as the second item of FilesList shows.
  writer.ExcludeList = {"*.GIF", "*\\private\\*"};
  writer.FilesList = {PathOf("site") + "/*", PathOf("site/img/logo.gif")};
  writer.AddFiles();
  EXPECT_EQ(SortedNames("x.web"),
            (std::vector<std::string>{".htaccess", "README", "a.html", "index.htm"}));
}

TEST_F(ZipTreeTest, DirectoryEntriesOnlyWhenAskedFor) {
  MakeSite();
  TZipWriter writer;
  SetUpSiteWriter(writer, "d.web");
  writer.AddDirEntriesOnRecurse = true;
  // The start folder img gets no entry of its own; icons, found below it, does.
  writer.FilesList = {PathOf("site/img") + "/*"};
  writer.AddFiles();
  EXPECT_EQ(SortedNames("d.web"),
            (std::vector<std::string>{"img\\icons\\", "img\\icons\\x.gif", "img\\logo.gif"}));
  TZipReader reader;
  reader.SetZipName(PathOf("d.web"));
  reader.OpenArchive();
  for (int i = 0; i < reader.EntryCount(); ++i) {
    const TZipHeaderInfo& entry = reader.Entry(i);
    // A directory's stored name ends in a backslash, which leaves its file name empty. That is how
    // directory entries are told from files here.
    if (!entry.FileName().empty()) continue;
    EXPECT_EQ(entry.CompressionMethod, 0);
    EXPECT_EQ(entry.UncompressedSize, 0);
    EXPECT_EQ(entry.InternalAttributes, 2);
  }
}

TEST_F(ZipTreeTest, ArchiveInsideTheTreeIsNotAddedToItself) {
  MakeSite();
  TZipWriter writer;
  writer.SetZipName(PathOf("site/inside.zip"));
  writer.SetRelativePaths(true);
  writer.SetRootDir(PathOf("site"));
  writer.FilesList = {PathOf("site") + "/*"};
  // The first run creates the archive inside the folder being walked. The second run finds it
  // already there, and would add it as a seventh name if the writer did not pass over its own
  // archive.
  writer.AddFiles();
  writer.FilesList = {PathOf("site") + "/*"};
  writer.ZipAction = TZipAction::zaReplace;
  writer.AddFiles();
  TZipReader reader;
  reader.SetZipName(PathOf("site/inside.zip"));
  const std::vector<std::string> names = StoredNames(reader);
  EXPECT_EQ(std::count(names.begin(), names.end(), "inside.zip"), 0);
  EXPECT_EQ(names.size(), 6u);
}

TEST_F(ZipTreeTest, ReplacingAPageKeepsItsPlaceAndTheCount) {
  WriteFile("site/a.htm", "a");
  WriteFile("site/b.htm", "b");
  WriteFile("site/p.htm", "old p");
  WriteFile("site/z.htm", "z");
  TZipWriter writer;
  SetUpSiteWriter(writer, "r.web");
  writer.FilesList = {PathOf("site/a.htm"), PathOf("site/b.htm"), PathOf("site/p.htm"),
                      PathOf("site/z.htm")};
  ASSERT_EQ(writer.AddFiles(), 4);
  // Old and new content are both 5 bytes long, so the size cannot show the replacement; the
  // extracted text has to.
  WriteFile("site/p.htm", "new p");
  writer.FilesList = {PathOf("site/p.htm")};
  EXPECT_EQ(writer.AddFiles(), 1);
  TZipReader reader;
  reader.SetZipName(PathOf("r.web"));
  EXPECT_EQ(StoredNames(reader), (std::vector<std::string>{"a.htm", "b.htm", "p.htm", "z.htm"}));
  EXPECT_EQ(Extract(reader, "p.htm").second, "new p");
}

TEST_F(ZipTreeTest, UpdateKeepsAnEntryAsNewAsTheFile) {
  WriteFile("site/p.htm", "p");
  TZipWriter writer;
  SetUpSiteWriter(writer, "u.web");
  writer.FilesList = {PathOf("site/p.htm")};
  ASSERT_EQ(writer.AddFiles(), 1);
  writer.ZipAction = TZipAction::zaUpdate;
  writer.FilesList = {PathOf("site/p.htm")};
  std::vector<int> actions;
  writer.OnUpdate = [&](TZipWriter&, int action, int) { actions.push_back(action); };
  // The file is unchanged since the first run, so nothing is written, yet OnUpdate still fires,
  // with action 1 for the entry that is kept.
  EXPECT_EQ(writer.AddFiles(), 0);
  EXPECT_EQ(actions, std::vector<int>{1});
}

TEST_F(ZipTreeTest, FreshenOnlyTouchesFilesAlreadyInTheArchive) {
  WriteFile("site/p.htm", "p");
  WriteFile("site/q.htm", "q");
  TZipWriter writer;
  SetUpSiteWriter(writer, "f.web");
  writer.FilesList = {PathOf("site/p.htm")};
  ASSERT_EQ(writer.AddFiles(), 1);
  // Moving the time 100 seconds ahead makes the file clearly newer than its entry, without waiting
  // for the clock.
  SetModificationTime(PathOf("site/p.htm"), std::time(nullptr) + 100);
  writer.ZipAction = TZipAction::zaFreshen;
  writer.FilesList = {PathOf("site") + "/*"};
  EXPECT_EQ(writer.AddFiles(), 1);
  EXPECT_EQ(SortedNames("f.web"), std::vector<std::string>{"p.htm"});
}

TEST_F(ZipTreeTest, TwoPatternsReachingOneFileGiveOneEntry) {
  MakeSite();
  TZipWriter writer;
  SetUpSiteWriter(writer, "t.web");
  // Both patterns match index.htm alone, since *.htm does not match a.html. The second find is
  // skipped with reason 1 and reported by its path on disk.
  writer.FilesList = {PathOf("site") + "/*.htm", PathOf("site") + "/index*"};
  std::vector<std::pair<int, std::string>> skipped;
  writer.OnSkippingFile = [&](TZipReader&, int reason, const std::string& name, int, bool&) {
    skipped.emplace_back(reason, name);
  };
  EXPECT_EQ(writer.AddFiles(), 1);
  EXPECT_EQ(skipped, (std::vector<std::pair<int, std::string>>{{1, PathOf("site/index.htm")}}));
}

TEST_F(ZipTreeTest, UnreadableSourcesAreReportedNotDropped) {
  WriteFile("site/ok.htm", "ok");
  // The link's target is never created, so the walk finds a name that cannot be read. It is
  // reported with reason 2, and ok.htm is still added.
  std::filesystem::create_symlink(dir_ / "site/gone.htm", dir_ / "site/dangling.htm");
  TZipWriter writer;
  SetUpSiteWriter(writer, "s.web");
  writer.FilesList = {PathOf("site") + "/*"};
  std::vector<std::pair<int, std::string>> skipped;
  writer.OnSkippingFile = [&](TZipReader&, int reason, const std::string& name, int index, bool&) {
    EXPECT_EQ(index, -1);
    skipped.emplace_back(reason, name);
  };
  EXPECT_EQ(writer.AddFiles(), 1);
  EXPECT_EQ(skipped, (std::vector<std::pair<int, std::string>>{{2, PathOf("site/dangling.htm")}}));
}

TEST_F(ZipTreeTest, ExplicitNamesWithoutADirectoryComeFromTheRoot) {
  WriteFile("site/page.htm", "page");
  TZipWriter writer;
  SetUpSiteWriter(writer, "e.web");
  // Both names are looked up in the root directory. The missing one is reported as it was given,
  // without the root, and does not stop the run.
  writer.FilesList = {"page.htm", "missing.htm"};
  std::vector<std::string> missing;
  writer.OnNoSuchFile = [&](TZipWriter&, const std::string& name) { missing.push_back(name); };
  EXPECT_EQ(writer.AddFiles(), 1);
  EXPECT_EQ(missing, std::vector<std::string>{"missing.htm"});
  EXPECT_EQ(SortedNames("e.web"), std::vector<std::string>{"page.htm"});
}

TEST_F(ZipTreeTest, DeepTreesAndLinkLoopsAreWalkedToTheEnd) {
  std::string deep = "site";
  for (int level = 0; level < 30; ++level) deep += "/d" + std::to_string(level);
  WriteFile(deep + "/bottom.htm", "bottom");
  // The link leads back to site, so bottom.htm could be reached again through d0/loop/d0 and so on
  // without end. One stored name shows that the walk neither repeats the file nor stops short of
  // level 29. The link is made after WriteFile because d0 must exist.
  std::filesystem::create_directory_symlink(dir_ / "site", dir_ / "site/d0/loop");
  TZipWriter writer;
  SetUpSiteWriter(writer, "deep.web");
  writer.FilesList = {PathOf("site") + "/*"};
  writer.AddFiles();
  const std::vector<std::string> names = SortedNames("deep.web");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].ends_with("d29\\bottom.htm"));
}

TEST_F(ZipTreeTest, DirectoryEntryWithoutItsPathIsNotWritten) {
  std::filesystem::create_directories(dir_ / "site/sub");
  WriteFile("site/page.htm", "page");
  TZipWriter writer;
  writer.SetZipName(PathOf("n.web"));
  // The trailing slash names a directory. Paths are not stored here, so its entry would have an
  // empty name; it is left out and not counted.
  writer.FilesList = {PathOf("site/sub") + "/", PathOf("site/page.htm")};
  EXPECT_EQ(writer.AddFiles(), 1);
  EXPECT_EQ(SortedNames("n.web"), std::vector<std::string>{"page.htm"});
}

TEST_F(ZipTreeTest, CoupledSettersKeepTheNamingRulesConsistent) {
  TZipWriter writer;
  writer.SetRelativePaths(true);
  EXPECT_TRUE(writer.StorePaths());
  EXPECT_TRUE(writer.Recurse);
  writer.SetStoreVolumes(true);
  // Relative paths and volumes both depend on stored paths: switching paths off clears the two,
  // and switching either on brings paths back.
  writer.SetStorePaths(false);
  EXPECT_FALSE(writer.RelativePaths());
  EXPECT_FALSE(writer.StoreVolumes());
  writer.SetStoreVolumes(true);
  EXPECT_TRUE(writer.StorePaths());
  // Setting a value that is already there changes nothing else.
  writer.SetRelativePaths(true);
  writer.Recurse = false;
  writer.SetRelativePaths(true);
  EXPECT_FALSE(writer.Recurse);
  writer.SetRootDir("/srv/site");
  EXPECT_EQ(writer.RootDir(), "/srv/site/");
  // An empty root gets no slash added, as "/" would mean the top of the file system.
  writer.SetRootDir("");
  EXPECT_EQ(writer.RootDir(), "");
}

}  // namespace
}  // namespace quorvex
