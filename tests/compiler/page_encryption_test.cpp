// Protected pages encrypted as they are first written give the output that
// writing every page plain and then replacing each by its encrypted form gave:
// the same entries, names, order, headers, cipher, compression and contents;
// only the random salts (and so the encrypted bytes) differ.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/scoped_signatures.h"
#include "compiler/site_plan.h"
#include "project/setting_keys.h"
#include "tests/compiler/compile_fixture.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using testing::CompileTest;

// The entries of the archive at `path`, in order.
std::vector<TZipHeaderInfo> Directory(const std::string& path) {
  const ScopedSignatures signatures(ProjectSignatures);
  TZipReader reader;
  reader.SetZipName(path);
  reader.OpenArchive();
  std::vector<TZipHeaderInfo> entries;
  for (int i = 0; i < reader.EntryCount(); ++i) entries.push_back(reader.Entry(i));
  return entries;
}

class PageEncryptionTest : public CompileTest {
 protected:
  void SetUp() override {
    CompileTest::SetUp();
    fs::create_directories(Path("site/club/rooms"));
    WriteText("site/club/rooms/list.htm", "<p>Rooms of the club, for members</p>");
    WriteText("site/club/index.htm", "<p>The club</p>");
    std::string large;
    while (large.size() < 300 * 1024) large += "<p>A long page " + std::to_string(large.size());
    WriteText("site/club/minutes.htm", large);
    Protect(Path("site/members.htm"), "first password");
    Protect(Path("site/club/rooms/list.htm"), "second password");
    Protect(Path("site/club/minutes.htm"), "third password");
  }

  // The password an entry of the output opens with; "" for none.
  std::string PasswordOf(const std::string& name, const SitePlan& plan) const {
    for (const PlannedPage& page : plan.pages) {
      if (page.entry_name == name) return page.password;
    }
    const bool site =
        model_.PrefsList.Flag(kEncryptWholeSite) && name != "def.avi" && name != "Pages";
    return site ? model_.PrefsList.Value(kWebPassword) : "";
  }

  // The working archive as a compile used to write it with this writer's
  // settings: the three entries built in memory (with the contents of
  // `output`'s), every file of the site in one run (with the site's password
  // when there is one), then each protected page again with its own password,
  // replacing its plain entry.
  void WriteInTwoPasses(const std::string& path, const std::string& output, const SitePlan& plan) {
    const ScopedSignatures signatures(ProjectSignatures);
    TZipWriter writer;
    writer.PackLevel = zip_.PackLevel;
    writer.ZipAction = TZipAction::zaReplace;
    writer.Cipher = EntryCipher::kAes256;
    writer.SetZipName(path);
    for (const char* name : {"WebPrefs", "def.avi", "Pages"}) {
      const std::string password = PasswordOf(name, plan);
      MemoryStream data(Extract(output, name, password).value());
      writer.Password = password;
      ASSERT_EQ(writer.AddFromStream(&data, name), 1) << name;
    }
    writer.FilesList = plan.files;
    writer.SetRelativePaths(true);
    writer.SetRootDir(model_.Fields.web_dir);
    writer.Password = PasswordOf("", plan);
    writer.AddFiles();
    for (const PlannedPage& page : plan.pages) {
      writer.FilesList = {page.file};
      writer.Password = page.password;
      ASSERT_EQ(writer.AddFiles(), 1) << page.file;
    }
  }
};

TEST_F(PageEncryptionTest, PagesComeOutAsWrittenPlainAndThenReplacedEncrypted) {
  struct Case {
    const char* name;
    int level;
    const char* site_password;  // "" for none
  };
  const Case cases[] = {
      {"Deflated", 9, ""},
      {"FastestLevel", 1, ""},
      {"Stored", 0, ""},
      {"WholeSiteEncrypted", 9, "site password"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zip_.PackLevel = c.level;
    model_.PrefsList.SetValue(kEncryptWholeSite, *c.site_password ? "1" : "0");
    model_.PrefsList.SetValue(kWebPassword, c.site_password);
    model_.PrefsList.SetValue(kOverwrite, "1");
    ASSERT_TRUE(compiler_.CompileBtnClick().has_value());
    const std::string output = Path("out/site");
    const SitePlan plan =
        PlanSite(model_.Fields.web_dir, model_.PagesForPasswords, model_.PagePasswords);
    fs::remove(Path("two-pass.zip"));
    WriteInTwoPasses(Path("two-pass.zip"), output, plan);

    const std::vector<TZipHeaderInfo> ours = Directory(output);
    const std::vector<TZipHeaderInfo> theirs = Directory(Path("two-pass.zip"));
    ASSERT_EQ(ours.size(), theirs.size());
    ASSERT_EQ(ours.size(), plan.files.size() + 3);
    int encrypted_pages = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      const TZipHeaderInfo& a = ours[i];
      const TZipHeaderInfo& b = theirs[i];
      const std::string name = a.StoredName();
      SCOPED_TRACE(name);
      EXPECT_EQ(name, b.StoredName());
      EXPECT_EQ(a.VersionMadeBy, b.VersionMadeBy);
      EXPECT_EQ(a.VersionNeeded, b.VersionNeeded);
      EXPECT_EQ(a.GeneralFlags, b.GeneralFlags);
      EXPECT_EQ(a.CompressionMethod, b.CompressionMethod);
      EXPECT_EQ(a.Aes, b.Aes);
      EXPECT_EQ(a.Crc32, b.Crc32);
      EXPECT_EQ(a.CompressedSize, b.CompressedSize);
      EXPECT_EQ(a.UncompressedSize, b.UncompressedSize);
      EXPECT_EQ(a.LocalExtraLength, b.LocalExtraLength);
      EXPECT_EQ(a.CentralExtraLength, b.CentralExtraLength);
      EXPECT_EQ(a.InternalAttributes, b.InternalAttributes);
      EXPECT_EQ(a.ExternalAttributes, b.ExternalAttributes);
      // The entries built in memory carry the moment they were written.
      if (i >= 3) {
        EXPECT_EQ(a.DosDateTime, b.DosDateTime);
      }

      const std::string password = PasswordOf(name, plan);
      EXPECT_EQ(a.Encrypted(), !password.empty());
      const std::optional<std::string> contents = Extract(output, name, password);
      ASSERT_TRUE(contents.has_value());
      EXPECT_EQ(contents, Extract(Path("two-pass.zip"), name, password));
      if (i < 3) continue;
      EXPECT_EQ(contents, ReadText(Path("site/" + StoredNameToDisk(name))));
      if (password.empty()) continue;
      EXPECT_EQ(Extract(output, name, password + "x"), std::nullopt) << "a wrong password fails";
      for (const PlannedPage& page : plan.pages) {
        if (page.entry_name == name) ++encrypted_pages;
      }
    }
    EXPECT_EQ(encrypted_pages, 3);
  }
}

}  // namespace
}  // namespace quorvex
