// Loading a compiled site: the archive at the end of a program file, checked
// whole before anything is served.
#include "viewer/site_archive.h"

#include <gtest/gtest.h>

#include "archive/byte_order.h"
#include "archive/zip_writer.h"
#include "platform/memory_stream.h"
#include "tests/support/file_bytes.h"
#include "tests/viewer/viewer_test_site.h"
#include "viewer/entry_data.h"
#include "viewer/name_lookup.h"

namespace quorvex::viewer {
namespace {

using testing::ReadFileBytes;
using testing::WriteFileBytes;

// The helpers read a built program with TZipReader instead of SiteArchive, so the positions a test
// damages don't depend on the class under test. Take positions from the intact file, before any
// byte of it is changed.
class SiteArchiveTest : public testing::ViewerSiteTest {
 protected:
  // The central header of an entry of a compiled site.
  TZipHeaderInfo HeaderOf(const std::string& path, const std::string& name) {
    TZipReader reader;
    reader.SetZipName(path);
    reader.OpenArchive();
    for (int i = 0; i < reader.EntryCount(); ++i) {
      if (reader.Entry(i).StoredName() == name) return reader.Entry(i);
    }
    // This failure is not fatal: the caller gets an empty header and carries on, so a misspelt
    // name shows up here first and may cause further failures after it.
    ADD_FAILURE() << "no entry " << name;
    return {};
  }

  // Where an entry's local header starts in a compiled site.
  int64_t LocalHeaderOf(const std::string& path, const std::string& name) {
    return HeaderOf(path, name).LocalHeaderOffset;
  }

  // Where an entry's data ends in a compiled site.
  size_t DataEndOf(const std::string& path, const std::string& name) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    const TZipHeaderInfo entry = HeaderOf(path, name);
    const auto local = static_cast<size_t>(entry.LocalHeaderOffset);
    // The name length stands at offset 26 of the local header and the extra field length at offset
    // 28. Both are read there and not from the central header, because the two copies may carry
    // extra fields of different length. The result is one past the last data byte, so tests
    // subtract 1 to hit that byte.
    return local + zip_format::kLocalHeaderSize + GetU16(&bytes[local + 26]) +
           GetU16(&bytes[local + 28]) + static_cast<size_t>(entry.CompressedSize);
  }
};

TEST_F(SiteArchiveTest, FindsTheSiteBehindTheProgram) {
  const SiteArchive site(Build(Site()));
  const SiteEntry* index = site.Find(NameKey("index.html"));
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->stored_name, "index.html");
  EXPECT_FALSE(index->is_protected);
  EXPECT_EQ(PlainBytes(*index), kIndex);
  EXPECT_TRUE(site.Intact(*index));

  // The lookup ignores letter case and takes "/" for the stored "\", while stored_name keeps the
  // spelling of the archive: "IMG/Logo.png" finds "img\logo.png".
  const SiteEntry* logo = site.Find(NameKey("IMG/Logo.png"));
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->stored_name, "img\\logo.png");

  const SiteEntry* secret = site.Find(NameKey("sub/secret.html"));
  ASSERT_NE(secret, nullptr);
  EXPECT_TRUE(secret->is_protected);
  EXPECT_TRUE(secret->Encrypted());
  // Without a key an encrypted entry gives no bytes at all, which is different from an empty file.
  EXPECT_EQ(PlainBytes(*secret), std::nullopt);

  EXPECT_FALSE(site.WebPrefs().Encrypted());
  ASSERT_TRUE(site.Animation().has_value());
  EXPECT_EQ(site.Animation()->substr(0, 4), "RIFF");
  // "Pages" is in the archive but is a control entry, so a request for that name must find
  // nothing, just like a name that doesn't exist.
  EXPECT_EQ(site.Find(NameKey("Pages")), nullptr);
  EXPECT_EQ(site.Find(NameKey("missing.html")), nullptr);
}

TEST_F(SiteArchiveTest, ProgramWithoutSiteHoldsNone) {
  EXPECT_THROW(SiteArchive((dir_ / "stub").string()), NoSiteError);
  // An end signature somewhere in a program is not an archive.
  std::vector<uint8_t> bytes = ReadFileBytes(dir_ / "stub");
  const uint8_t signature[4] = {0xC5, 0x24, 0, 0};
  // Four bytes are put in the middle of the program with no matching record after them. The loader
  // must go by more than the signature and still report that there is no site, not a damaged one.
  bytes.insert(bytes.begin() + 20, std::begin(signature), std::end(signature));
  WriteFileBytes(dir_ / "odd", bytes);
  EXPECT_THROW(SiteArchive((dir_ / "odd").string()), NoSiteError);
  WriteFileBytes(dir_ / "empty", {});
  EXPECT_THROW(SiteArchive((dir_ / "empty").string()), NoSiteError);
}

TEST_F(SiteArchiveTest, DamagedArchivesAreRefusedWhole) {
  const std::string path = Build(Site());
  const std::vector<uint8_t> good = ReadFileBytes(path);
  // The end record of a ZIP archive without a comment is 22 bytes long and closes the file. Within
  // it the entry counts stand at offsets 8 and 10 and the central directory's offset at 16. That
  // offset counts from the start of the whole program file, so it serves directly as an index into
  // the bytes.
  const size_t end_record = good.size() - 22;
  const uint32_t central = GetU32(&good[end_record + 16]);
  const int64_t about = LocalHeaderOf(path, "about.html");
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // Each case breaks one thing in an otherwise good file. Cutting 30 bytes takes away the 22-byte
  // end record and the last 8 bytes before it. The local name begins at offset 30 of its header,
  // right after the fixed part.
  const Case cases[] = {
      {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 30); }},
      {"central directory offset moved",
       [&](std::vector<uint8_t>& b) { PutU32(&b[end_record + 16], central + 1); }},
      {"one entry fewer counted",
       [&](std::vector<uint8_t>& b) {
         // Both counts, for this disk and in total, go down together. They still agree with each
         // other, so only a comparison with the directory itself can reveal the change.
         PutU16(&b[end_record + 8], GetU16(&b[end_record + 8]) - 1);
         PutU16(&b[end_record + 10], GetU16(&b[end_record + 10]) - 1);
       }},
      {"central header signature", [&](std::vector<uint8_t>& b) { b[central] ^= 0xFF; }},
      {"local header signature",
       [&](std::vector<uint8_t>& b) { b[static_cast<size_t>(about)] ^= 0xFF; }},
      {"local name", [&](std::vector<uint8_t>& b) { b[static_cast<size_t>(about) + 30] = 'X'; }},
      {"unknown method",
       [&](std::vector<uint8_t>& b) {
         // In the central header of the first entry ("WebPrefs").
         PutU16(&b[central + 10], 12);
       }},
      {"AES of another key strength than 256 bits",
       [&](std::vector<uint8_t>& b) {
         // The protected page's AES record in the central directory: id,
         // size, version 2, "AE", strength.
         const uint8_t record[] = {0x01, 0x99, 0x07, 0x00, 0x02, 0x00, 'A', 'E', 0x03};
         // The search starts at the central directory so that it can't stop at the same record in
         // a local header. Byte 8 of the match is the strength, where 3 means 256 bits and 1 means
         // 128.
         const auto at =
             std::search(b.begin() + central, b.end(), std::begin(record), std::end(record));
         ASSERT_NE(at, b.end());
         at[8] = 0x01;
       }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    WriteFileBytes(dir_ / "damaged", bytes);
    // The first load checks that every case is refused. The second looks at the kind of error,
    // since EXPECT_THROW accepts derived classes and would not tell NoSiteError from the rest.
    EXPECT_THROW(SiteArchive((dir_ / "damaged").string()), std::runtime_error) << c.what;
    try {
      SiteArchive site((dir_ / "damaged").string());
    } catch (const NoSiteError& error) {
      // Only the file that lost its end record may pass for a program without a site. In the other
      // cases the record is still there, and reporting no site would hide the damage.
      EXPECT_STREQ(c.what, "cut short") << "a damaged site reported as none: " << error.what();
    } catch (const std::runtime_error&) {
    }
  }
}

TEST_F(SiteArchiveTest, DamagedFileDataIsFoundBeforeItIsSent) {
  const std::string path = Build(Site());
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  // Only the last data byte changes, and the headers and sizes still agree. The site therefore
  // loads, and the damage appears when Intact is asked about this entry.
  bytes[DataEndOf(path, "index.html") - 1] ^= 0x55;
  WriteFileBytes(dir_ / "damaged", bytes);
  const SiteArchive site((dir_ / "damaged").string());
  const SiteEntry* index = site.Find(NameKey("index.html"));
  ASSERT_NE(index, nullptr);
  EXPECT_FALSE(site.Intact(*index));
  EXPECT_FALSE(site.Intact(*index));  // remembered
  // Damage is judged entry by entry, so a bad file doesn't stop the others from being served.
  EXPECT_TRUE(site.Intact(*site.Find(NameKey("about.html"))));
}

TEST_F(SiteArchiveTest, SettingsAndPageListMustBeReadable) {
  const std::string path = Build(Site());
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  // The same damage as in index.html above, but in an entry whose content is needed while loading,
  // so here the constructor itself throws.
  bytes[DataEndOf(path, "WebPrefs") - 1] ^= 0x55;
  WriteFileBytes(dir_ / "damaged", bytes);
  EXPECT_THROW(SiteArchive((dir_ / "damaged").string()), DamagedSiteError);
}

TEST_F(SiteArchiveTest, ControlEntriesAndPageLocksMustAgree) {
  struct Entry {
    std::string name;
    std::string data;
    std::string password;
  };
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    bool accepted;
  };
  // An encrypted "WebPrefs" marks a whole-site password, and then the files must be encrypted too.
  // Without one, exactly the pages listed in "Pages" must be encrypted. "Pages" itself must be
  // present and in the clear. Days may be left out, but if given must lie in range: 36500 is
  // accepted, while 0 and 36501 are refused.
  const Case cases[] = {
      {"whole",
       {{"WebPrefs", "ID=1\r\n", ""},
        {"Pages", "about.html\r\n", ""},
        {"about.html", kAbout, "pw"}},
       true},
      {"no animation is allowed",
       {{"WebPrefs", "ID=1\r\n", ""}, {"Pages", "", ""}, {"index.html", kIndex, ""}},
       true},
      {"listed page in the clear",
       {{"WebPrefs", "ID=1\r\n", ""}, {"Pages", "about.html\r\n", ""}, {"about.html", kAbout, ""}},
       false},
      {"listed page in other letter case",
       {{"WebPrefs", "ID=1\r\n", ""}, {"Pages", "ABOUT.HTML\r\n", ""}, {"About.html", kAbout, ""}},
       false},
      {"no WebPrefs", {{"Pages", "", ""}, {"index.html", kIndex, ""}}, false},
      {"no Pages", {{"WebPrefs", "ID=1\r\n", ""}, {"index.html", kIndex, ""}}, false},
      {"encrypted Pages", {{"WebPrefs", "ID=1\r\n", ""}, {"Pages", "", "pw"}}, false},
      {"encrypted file that is not a protected page",
       {{"WebPrefs", "ID=1\r\n", ""}, {"Pages", "", ""}, {"index.html", kIndex, "pw"}},
       false},
      {"whole-site password",
       {{"WebPrefs", "ID=1\r\n", "site"},
        {"Pages", "about.html\r\n", ""},
        {"index.html", kIndex, "site"},
        {"about.html", kAbout, "pw"}},
       true},
      {"whole-site password, a file in the clear",
       {{"WebPrefs", "ID=1\r\n", "site"},
        {"Pages", "", ""},
        {"index.html", kIndex, "site"},
        {"about.html", kAbout, ""}},
       false},
      {"whole-site password, a protected page in the clear",
       {{"WebPrefs", "ID=1\r\n", "site"},
        {"Pages", "about.html\r\n", ""},
        {"about.html", kAbout, ""}},
       false},
      {"Days in range", {{"WebPrefs", "ID=1\r\nDays=36500\r\n", ""}, {"Pages", "", ""}}, true},
      {"Days zero", {{"WebPrefs", "ID=1\r\nDays=0\r\n", ""}, {"Pages", "", ""}}, false},
      {"Days too many", {{"WebPrefs", "ID=1\r\nDays=36501\r\n", ""}, {"Pages", "", ""}}, false},
      {"Days not a number", {{"WebPrefs", "ID=1\r\nDays=soon\r\n", ""}, {"Pages", "", ""}}, false},
      {"Days negative", {{"WebPrefs", "ID=1\r\nDays=-5\r\n", ""}, {"Pages", "", ""}}, false},
  };
  for (const Case& c : cases) {
    SetArchiveSignatures(ProjectSignatures);
    const std::string archive = (dir_ / "hand.web").string();
    // Each case starts without the archive of the case before, so that no entry is left over. A
    // remaining "Pages", for instance, would spoil the case that tests its absence.
    std::filesystem::remove(archive);
    {
      TZipWriter writer;
      writer.SetZipName(archive);
      for (const Entry& entry : c.entries) {
        MemoryStream stream(entry.data);
        // The password applies to the entry added next, and an empty one stores it in the clear.
        // This lets one archive mix entries with different passwords.
        writer.Password = entry.password;
        ASSERT_EQ(writer.AddFromStream(&stream, entry.name), 1) << c.what;
      }
      writer.AssembleExecutable((dir_ / "stub").string());
    }
    const std::string program = (dir_ / "hand.EXE").string();
    if (c.accepted) {
      const SiteArchive site(program);
      const SiteEntry* about = site.Find(NameKey("about.html"));
      // Some accepted cases hold neither page, such as the one with Days in range, so the pointer
      // is tested before use.
      if (about != nullptr) {
        EXPECT_TRUE(about->is_protected) << c.what;
      }
      // A file of a whole-site password is not a protected page.
      const SiteEntry* index = site.Find(NameKey("index.html"));
      if (index != nullptr) {
        EXPECT_FALSE(index->is_protected) << c.what;
      }
    } else {
      // The braces are needed: SiteArchive(program) as a statement would declare a new variable
      // called program instead of loading the file.
      EXPECT_THROW(SiteArchive{program}, DamagedSiteError) << c.what;
    }
  }
}

}  // namespace
}  // namespace quorvex::viewer
