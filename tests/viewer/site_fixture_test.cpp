// The test-site builder writes what a compile writes.
#include "tests/viewer/site_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "archive/zip_reader.h"
#include "platform/memory_stream.h"
#include "tests/support/file_bytes.h"
#include "tests/viewer/viewer_test_site.h"

namespace quorvex::testing {
namespace {

class SiteFixtureTest : public ViewerSiteTest {
 protected:
  // Returns the number of entries extracted and the text received. A missing or wrong password
  // shows as a count of 0, so tests check the count for refusals and the text for successes.
  std::pair<int, std::string> Extract(const std::string& path, const std::string& name,
                                      const std::string& password = "") {
    TZipReader reader;
    reader.SetZipName(path);
    reader.Password = password;
    MemoryStream stream;
    const int count = reader.ExtractToStream(&stream, name);
    return {count, std::string(stream.Text())};
  }
};

TEST_F(SiteFixtureTest, EntriesInTheCompilesOrder) {
  TestSite site = Site();
  site.site_password = kSitePassword;
  const std::string path = Build(site);
  // The program's bytes come first, unchanged.
  const std::vector<uint8_t> stub = ReadFileBytes(dir_ / "stub");
  const std::vector<uint8_t> out = ReadFileBytes(path);
  ASSERT_GT(out.size(), stub.size());
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), out.begin()));
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_NE(status.st_mode & S_IXUSR, 0u);

  SetArchiveSignatures(ProjectSignatures);
  TZipReader reader;
  reader.SetZipName(path);
  reader.OpenArchive();
  std::vector<std::string> names;
  for (int i = 0; i < reader.EntryCount(); ++i) names.push_back(reader.EntryFileName(i));
  // Fatal on purpose: the next check takes the first three names and would run past the end of a
  // shorter list.
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
            (std::vector<std::string>{"WebPrefs", "def.avi", "Pages"}));
  // Three control entries and five files. A protected page is added twice during the build, so a
  // count of 9 would mean that the second copy did not replace the first.
  EXPECT_EQ(reader.EntryCount(), 8);
  // A whole-site password encrypts every file of the site, not "def.avi" or
  // "Pages".
  for (int i = 0; i < reader.EntryCount(); ++i) {
    const TZipHeaderInfo& entry = reader.Entry(i);
    const bool encrypted = entry.StoredName() != "def.avi" && entry.StoredName() != "Pages";
    EXPECT_EQ(entry.Encrypted(), encrypted) << entry.StoredName();
  }

  EXPECT_EQ(Extract(path, "WebPrefs").first, 0);
  EXPECT_EQ(Extract(path, "WebPrefs", kSitePassword).second,
            "ID=1234567\r\nTitle=Test <Site>\r\nStartPage=index.html\r\nAllowFind=1\r\n"
            "AllowPrint=0\r\nAllowHome=1\r\nAllowMenu=0\r\nAllowSource=1\r\nAllowMail=0\r\n");
  // The path given with "/" is listed with "\", and its password does not appear.
  EXPECT_EQ(Extract(path, "Pages").second, "sub\\Secret.html\r\n");
  EXPECT_EQ(Extract(path, "sub\\Secret.html", "open sesame").second, kSecret);
  // The page was first stored under the site password and then replaced. Opening it with that
  // password must fail, or the replacement did not happen.
  EXPECT_EQ(Extract(path, "sub\\Secret.html", kSitePassword).first, 0);
  EXPECT_EQ(Extract(path, "index.html").first, 0);
  EXPECT_EQ(Extract(path, "index.html", kSitePassword).second, kIndex);
  EXPECT_EQ(Extract(path, "img\\logo.png", kSitePassword).second.substr(0, 4), "\x89PNG");
  EXPECT_EQ(Extract(path, "def.avi").second.substr(0, 4), "RIFF");
}

TEST_F(SiteFixtureTest, WithoutSitePasswordOnlyProtectedPagesAreEncrypted) {
  const std::string path = Build(Site());
  SetArchiveSignatures(ProjectSignatures);
  TZipReader reader;
  reader.SetZipName(path);
  reader.OpenArchive();
  for (int i = 0; i < reader.EntryCount(); ++i) {
    const TZipHeaderInfo& entry = reader.Entry(i);
    // Comparing the two truth values checks both directions: the protected page must be encrypted,
    // and no other entry may be.
    EXPECT_EQ(entry.Encrypted(), entry.StoredName() == "sub\\Secret.html") << entry.StoredName();
  }
  EXPECT_EQ(Extract(path, "index.html").second, kIndex);
}

TEST_F(SiteFixtureTest, CommandLineToolReportsFailuresOnOneLine) {
  const std::string tool = MAKE_TEST_SITE_PATH;
  const std::string base = tool + " --viewer " + (dir_ / "stub").string() + " --site " +
                           (dir_ / "site").string() + " --out " + (dir_ / "x.run").string();
  // The base command has to succeed first. The failures below can then be put down to the one
  // argument each of them adds.
  EXPECT_EQ(std::system((base + " --webprefs ID=5 --protect sub/Secret.html=pw").c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "x.run"));
  // In turn: a page that isn't in the site, a setting without "=", an unknown option, and an
  // option whose value is missing.
  const char* failing[] = {
      " --protect missing.html=pw",
      " --webprefs novalue",
      " --unknown x",
      " --avi",
  };
  for (const char* extra : failing) {
    const std::string command = base + extra + " 2>" + (dir_ / "err").string();
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code. WIFEXITED rules out a tool killed by a
    // signal, and asking for exactly 1 rules out the shell's 127 for a command it can't find.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << extra;
    const std::vector<uint8_t> err = ReadFileBytes(dir_ / "err");
    // Exactly one line break means that something was reported and that no usage text or second
    // message followed it.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << extra;
  }
}

}  // namespace
}  // namespace quorvex::testing
