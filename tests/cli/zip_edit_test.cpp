// quorvexc zip add-stream and remove.
#include <filesystem>

#include "platform/file_system.h"
#include "tests/cli/cli_fixture.h"

namespace quorvex {
namespace {

using testing::BinaryData;
using testing::CliTest;
using testing::Quorvexc;
using testing::ReadFileBytes;
using testing::Result;
using testing::Rows;

// Changes archives with zip add-stream and zip remove, then judges the result through zip list and
// zip cat. Data for add-stream goes in as the second argument of Quorvexc, its standard input, and
// must come back from cat byte for byte. Names condenses a listing to the stored names in archive
// order, so one string comparison checks presence, spelling and position. Edits that are refused
// must leave the archive's content as it was, and the tests read it back to prove it.
class QuorvexcZipEditTest : public CliTest {
 protected:
  // The names that list prints, one per line.
  static std::string Names(const std::string& archive, const std::string& signatures = "project") {
    const Result run = Quorvexc({"zip", "list", archive, "--signatures", signatures});
    // EXPECT is needed here, since the ASSERT macros return without a value and do not compile in
    // a function that returns a string.
    EXPECT_EQ(run.status, kExitOk) << run.err;
    std::string names;
    for (const auto& fields : Rows(run.out)) names += fields[0] + "\n";
    return names;
  }
};

TEST_F(QuorvexcZipEditTest, AddStreamThenCatGivesTheSameBytes) {
  const std::string password = WriteFile("pw", "p4ss word\n");
  struct Case {
    std::vector<std::string> options;
    std::string data;
    // Fields 3 and 5 of the list row, joined by a space.
    std::string method_and_flags;
    // Tells the loop to hand cat the password file as well.
    bool encrypted = false;
  };
  // The flags combine: 0x0002 goes with the default level, and a password adds 0x0001, which gives
  // 0x0003. At level 0 the entry is stored and the level sets no flag, so a password alone gives
  // 0x0001. Empty input at level 5 is still listed as deflated.
  const Case cases[] = {
      {{}, BinaryData(100000), "deflated 0x0002"},  // level 9 by default
      {{"--level", "0"}, BinaryData(100000), "stored 0x0000"},
      {{"--level=1"}, "text text text text", "deflated 0x0004"},
      {{"--level", "5"}, "", "deflated 0x0000"},
      {{"--password-file", password}, BinaryData(5000), "deflated 0x0003", true},
      {{"--level", "0", "--password-file", password}, "x", "stored 0x0001", true},
  };
  int number = 0;
  for (const Case& c : cases) {
    // A new archive for each case (a1.qvx, a2.qvx and so on) is what makes the single row expected
    // below right.
    const std::string archive = PathOf("a" + std::to_string(++number) + ".qvx");
    std::vector<std::string> args = {"zip", "add-stream", archive, "site/data.bin"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result added = Quorvexc(args, c.data);
    SCOPED_TRACE(number);
    ASSERT_EQ(added.status, kExitOk) << added.err;
    EXPECT_EQ(added.out + added.err, "");
    const auto rows = Rows(Quorvexc({"zip", "list", archive}).out);
    // Must stop the test on failure, because rows[0] is read next.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][3] + " " + rows[0][5], c.method_and_flags);

    std::vector<std::string> cat = {"zip", "cat", archive, "site/data.bin"};
    if (c.encrypted) cat.insert(cat.end(), {"--password-file", password});
    const Result read = Quorvexc(cat);
    EXPECT_EQ(read.status, kExitOk) << read.err;
    EXPECT_TRUE(read.out == c.data) << read.out.size() << " bytes";
  }
}

TEST_F(QuorvexcZipEditTest, AddStreamReplacesAnEntryOfTheSameNameInPlace) {
  const std::string archive = PathOf("a.qvx");
  for (const char* name : {"a.txt", "dir/b.txt", "c.txt"}) {
    ASSERT_EQ(Quorvexc({"zip", "add-stream", archive, name}, "old").status, kExitOk);
  }
  // Differs from the stored "dir/b.txt" in case alone, and so must hit that entry instead of
  // adding a fourth.
  ASSERT_EQ(Quorvexc({"zip", "add-stream", archive, "DIR/B.TXT"}, "new").status, kExitOk);

  // The entry keeps its second place but takes the new spelling.
  EXPECT_EQ(Names(archive), "a.txt\nDIR/B.TXT\nc.txt\n");
  // The old spelling still finds the entry, so cat ignores case as well.
  EXPECT_EQ(Quorvexc({"zip", "cat", archive, "dir/b.txt"}).out, "new");
}

TEST_F(QuorvexcZipEditTest, AddStreamWritesUnderTheChosenSignatureSet) {
  const std::string archive = PathOf("support.qvx");
  ASSERT_EQ(Quorvexc({"zip", "add-stream", archive, "x", "--signatures", "support"}, "data").status,
            kExitOk);

  EXPECT_EQ(Names(archive, "support"), "x\n");
  // Without --signatures the default set applies, and it does not recognise this archive.
  EXPECT_EQ(Quorvexc({"zip", "list", archive}).status, kExitFailure);
  // An archive that cannot be read must not be taken for a new one, or the edit would overwrite
  // its entries.
  const Result onto_other_set = Quorvexc({"zip", "add-stream", archive, "y"}, "data");
  EXPECT_EQ(onto_other_set.status, kExitFailure);
  EXPECT_EQ(onto_other_set.err, "quorvexc: " + archive + ": Not a valid zip file!\n");
  EXPECT_EQ(Names(archive, "support"), "x\n") << "left as it was";
}

TEST_F(QuorvexcZipEditTest, RemoveTakesOutWhatTheNamesSelect) {
  struct Case {
    std::vector<std::string> names;
    std::string left;
  };
  const Case cases[] = {
      {{"docs/b.txt"}, "a.txt\ndocs/c.bin\nd.txt\n"},
      {{"A.TXT", "D.txt"}, "docs/b.txt\ndocs/c.bin\n"},
      {{"*.txt"}, "docs/c.bin\n"},  // a pattern without "/" meets the last part of names
      {{"docs/*"}, "a.txt\nd.txt\n"},
  };
  for (const Case& c : cases) {
    const std::string archive = WriteArchive(
        "a.qvx", {{"a.txt", "a"}, {"docs/b.txt", "b"}, {"docs/c.bin", "c"}, {"d.txt", "d"}});
    std::vector<std::string> args = {"zip", "remove", archive};
    args.insert(args.end(), c.names.begin(), c.names.end());
    const Result run = Quorvexc(args);
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(Names(archive), c.left) << c.names.front();
    // The next case builds its archive at the same path and starts from nothing.
    std::filesystem::remove(archive);
  }
}

TEST_F(QuorvexcZipEditTest, RemoveFailsWhenNothingMatches) {
  const std::string archive = WriteArchive("a.qvx", {{"a.txt", "a"}});
  const std::vector<uint8_t> before = ReadFileBytes(archive);

  const Result run = Quorvexc({"zip", "remove", archive, "b.txt", "docs/*"});
  EXPECT_EQ(run.status, kExitFailure);
  // When no name matches, the message repeats all of them in the order given, joined by spaces.
  EXPECT_EQ(run.err, "quorvexc: " + archive + ": No entry matches b.txt docs/*\n");
  EXPECT_EQ(ReadFileBytes(archive), before);
}

TEST_F(QuorvexcZipEditTest, EditsRefuseAProgramWithAnArchiveBehindIt) {
  const std::string stub = WriteFile("stub", "#!/bin/sh\nexit 0\n" + BinaryData(2000));
  const std::string file = WriteFile("extra.htm", "<p>extra</p>");
  const std::string full = WriteArchive("full.qvx", {{"index.htm", "<p>home</p>"}});
  const std::string empty = WriteArchive("empty.qvx", {{"gone.htm", "x"}});
  // Taking out the sole entry leaves a valid archive without entries. Assembled, it is the harder
  // case: no entry is there to show that a program lies in front.
  ASSERT_EQ(Quorvexc({"zip", "remove", empty, "gone.htm"}).status, kExitOk);
  for (const std::string& archive : {full, empty}) {
    // The bare archive itself takes edits.
    const std::string copy = archive + ".copy";
    // The trial edit goes to a copy, so the archive assembled below keeps its original entries.
    std::filesystem::copy_file(archive, copy);
    EXPECT_EQ(Quorvexc({"zip", "add-stream", copy, "new.htm"}, "<p>new</p>").status, kExitOk)
        << archive;
    ASSERT_EQ(Quorvexc({"zip", "assemble", archive, stub}).status, kExitOk);
    const std::string program = WithExtension(archive, ".EXE");
    const std::vector<uint8_t> before = ReadFileBytes(program);
    // The program built from the empty archive holds no index.htm, yet remove must give the same
    // refusal and not "No entry matches". The check for a program thus comes before names are
    // matched.
    const std::vector<std::vector<std::string>> commands = {
        {"zip", "add-stream", program, "new.htm"},
        {"zip", "add", program, file},
        {"zip", "remove", program, "index.htm"},
    };
    for (const std::vector<std::string>& args : commands) {
      const Result run = Quorvexc(args, "<p>new</p>");
      EXPECT_EQ(run.status, kExitFailure) << args[1] << " " << archive;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "quorvexc: " + program +
                             " is a program with an archive behind it; changing its entries would "
                             "strip the program: edit the archive before it is assembled\n");
      EXPECT_EQ(ReadFileBytes(program), before) << args[1] << " " << archive;
    }
  }
}

// Unlike add-stream, which starts a new archive when the path is free, remove needs an existing
// one.
TEST_F(QuorvexcZipEditTest, RemoveMakesNoArchive) {
  const Result run = Quorvexc({"zip", "remove", PathOf("missing.qvx"), "a"});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.err,
            "quorvexc: Cannot open " + PathOf("missing.qvx") + ": No such file or directory\n");
  EXPECT_FALSE(std::filesystem::exists(PathOf("missing.qvx")));
}

}  // namespace
}  // namespace quorvex
