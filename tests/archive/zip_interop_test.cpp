// Whole archives exchanged with independent tools. What the engine writes
// under the standard signatures must pass Info-ZIP unzip's test and read in
// Python's zipfile with the same bytes; what Info-ZIP zip and zipfile write
// must read back here, entry by entry into streams and whole into a folder
// tree; and an archive whose record signatures are rewritten into one of the
// program's own sets must read the same under that set and not at all under
// the standard one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "archive/byte_order.h"
#include "archive/end_central.h"
#include "archive/signatures.h"
#include "archive/zip_errors.h"
#include "archive/zip_format.h"
#include "archive/zip_header_info.h"
#include "archive/zip_reader.h"
#include "archive/zip_writer.h"
#include "platform/memory_stream.h"
#include "tests/support/file_bytes.h"
#include "tests/support/resign.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using testing::CommandResult;
using testing::Quoted;
using testing::ReadFileBytes;
using testing::RunCommand;
using testing::Resign;
using testing::TempDir;
using testing::WriteFileBytes;

// The modification time of every file of a test site: 2024-05-06 07:08:10
// UTC, an even second so that it survives the two-second DOS time exactly.
constexpr std::time_t kSiteTime = 1714979290;

// ---------------------------------------------------------------------------
// Content

// Deterministic HTML-like text of `size` bytes.
std::vector<uint8_t> HtmlText(size_t size, uint32_t seed) {
  static constexpr std::string_view kWords[] = {
      "archive", "page", "the",     "site",  "program", "window", "quorvex",
      "of",      "and",  "index",   "style", "table",   "image",  "link",
      "a",       "to",   "compile", "run",   "folder",  "output", "settings"};
  std::mt19937 generator(seed);
  std::string text = "<!DOCTYPE html>\n<html><body>\n";
  while (text.size() < size) {
    text += "<p class=\"c" + std::to_string(generator() % 7) + "\">";
    for (uint32_t words = 5 + generator() % 20; words > 0; --words) {
      text += kWords[generator() % std::size(kWords)];
      text += ' ';
    }
    text += "</p>\n";
  }
  text.resize(size);
  return {text.begin(), text.end()};
}

// Deterministic binary bytes of `size`: stretches of noise, of one repeated
// byte and of counting patterns, as in images and executables.
std::vector<uint8_t> BinaryData(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> data;
  data.reserve(size + 4096);
  while (data.size() < size) {
    const size_t length = 64 + generator() % 4000;
    switch (generator() % 3) {
      case 0:
        for (size_t i = 0; i < length; ++i) data.push_back(static_cast<uint8_t>(generator()));
        break;
      case 1:
        data.insert(data.end(), length, static_cast<uint8_t>(generator()));
        break;
      default:
        for (size_t i = 0; i < length; ++i) data.push_back(static_cast<uint8_t>(i * 7 + i / 256));
        break;
    }
  }
  data.resize(size);
  return data;
}

// One entry of a test archive: its stored name ("\" separators; a trailing
// "\" makes a directory entry) and its bytes.
struct Member {
  std::string stored_name;
  std::vector<uint8_t> data;
};

// A small web site of about 3 MB: text and binary files in nested folders,
// an empty file, a one-byte file, a name in UTF-8 and an empty folder.
std::vector<Member> SiteMembers() {
  return {
      {"index.htm", HtmlText(1'200'000, 1)},
      {"img\\logo.bin", BinaryData(900'000, 2)},
      {"empty.txt", {}},
      {"sub\\page.htm", HtmlText(40'000, 3)},
      {"sub\\deeper\\data.bin", BinaryData(700'000, 4)},
      {"sub\\deeper\\tiny.txt", {'x'}},
      {"sub\\caf\xc3\xa9 menu.htm", HtmlText(3'000, 5)},
      {"sub\\empty dir\\", {}},
  };
}

std::string DiskName(std::string_view stored_name) {
  std::string name(stored_name);
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

void SetModificationTime(const fs::path& path, std::time_t time) {
  const timespec times[2] = {{time, 0}, {time, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Writes the members as files and folders under `root`.
void WriteTree(const fs::path& root, const std::vector<Member>& members) {
  for (const Member& member : members) {
    const fs::path path = root / DiskName(member.stored_name);
    if (member.stored_name.ends_with('\\')) {
      fs::create_directories(path);
      continue;
    }
    fs::create_directories(path.parent_path());
    WriteFileBytes(path, member.data);
    SetModificationTime(path, kSiteTime);
  }
}

// A folder tree by relative path ("/" separators): the bytes of each file,
// none for a folder.
using Tree = std::map<std::string, std::optional<std::vector<uint8_t>>>;

Tree TreeOf(const fs::path& root) {
  Tree tree;
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(item.path(), root).generic_string();
    if (item.is_directory()) {
      tree[name] = std::nullopt;
    } else {
      tree[name] = ReadFileBytes(item.path());
    }
  }
  return tree;
}

Tree FilesOf(const Tree& tree) {
  Tree files;
  for (const auto& [name, data] : tree) {
    if (data) files[name] = data;
  }
  return files;
}

// Every difference between two trees, a line each; empty when they are equal.
std::string TreeDifferences(const Tree& expected, const Tree& actual) {
  std::string differences;
  for (const auto& [name, data] : expected) {
    const auto found = actual.find(name);
    if (found == actual.end()) {
      differences += name + ": missing\n";
    } else if (data.has_value() != found->second.has_value()) {
      differences += name + (data ? ": a folder, not a file\n" : ": a file, not a folder\n");
    } else if (data && *data != *found->second) {
      differences += name + ": " + std::to_string(found->second->size()) +
                     " bytes differ from the " + std::to_string(data->size()) + " expected\n";
    }
  }
  for (const auto& item : actual) {
    if (!expected.contains(item.first)) differences += item.first + ": unexpected\n";
  }
  return differences;
}

// ---------------------------------------------------------------------------
// Peers

// Checks an archive against a folder tree: each entry's bytes and (with
// --times) DOS time must match the tree's files, the
// folder entries its folders, and every file and folder must be in it. Names
// are bytes: without the UTF-8 flag they are taken as the file system's
// UTF-8 names, as Info-ZIP unzip does here. With --method every file entry
// must be of that method, and encrypted exactly when a password is given.
// Read in file order, each local header must name its entry and be followed
// by its data and, with flag bit 3, a data descriptor (64-bit sizes after a
// Zip64 extra field); its CRC and sizes, or the descriptor's, must be the
// central header's, and the next record must start right after.
constexpr const char* kCheckScript = R"(import argparse, os, struct, sys, time, zipfile
p = argparse.ArgumentParser()
p.add_argument('archive')
p.add_argument('expected')
p.add_argument('--password', default='')
p.add_argument('--method', type=int)
p.add_argument('--comment', default='')
p.add_argument('--times', action='store_true')
a = p.parse_args()
problems = []
seen = set()
with zipfile.ZipFile(a.archive) as z:
    if z.comment != a.comment.encode():
        problems.append('archive comment %r' % z.comment)
    for info in z.infolist():
        name = info.filename
        if not info.flag_bits & 0x800:
            name = name.encode('cp437').decode('utf-8')
        name = name.rstrip('/')
        parts = name.split('/')
        seen.update('/'.join(parts[:i]) for i in range(1, len(parts) + 1))
        path = os.path.join(a.expected, name)
        if info.is_dir():
            if not os.path.isdir(path):
                problems.append(info.filename + ': no such folder')
            continue
        if not os.path.isfile(path):
            problems.append(info.filename + ': no such file')
            continue
        if a.method is not None and info.compress_type != a.method:
            problems.append('%s: method %d' % (info.filename, info.compress_type))
        if a.method is not None and bool(info.flag_bits & 1) != bool(a.password):
            problems.append('%s: flags %#x' % (info.filename, info.flag_bits))
        with open(path, 'rb') as f:
            if z.read(info, pwd=a.password.encode() or None) != f.read():
                problems.append(info.filename + ': content differs')
        if a.times:
            t = time.localtime(os.stat(path).st_mtime)[:6]
            t = t[:5] + (t[5] // 2 * 2,)
            if info.date_time != t:
                problems.append('%s: time %r' % (info.filename, info.date_time))
    # The records follow each other as a reader from a pipe meets them.
    raw = open(a.archive, 'rb').read()
    infos = sorted(z.infolist(), key=lambda i: i.header_offset)
    for info, end in zip(infos, [i.header_offset for i in infos[1:]] + [z.start_dir]):
        p = info.header_offset
        sig, _, flags, _, _, crc, csize, usize, nlen, xlen = struct.unpack_from('<IHHHIIIIHH', raw, p)
        name = info.filename.encode('utf-8' if info.flag_bits & 0x800 else 'cp437')
        if sig != 0x04034b50 or raw[p + 30:p + 30 + nlen] != name:
            problems.append(info.filename + ': no local header at %d' % p)
            continue
        extra = raw[p + 30 + nlen:p + 30 + nlen + xlen]
        zip64 = False
        while len(extra) >= 4:
            tag, size = struct.unpack_from('<HH', extra)
            zip64 = zip64 or tag == 1
            extra = extra[4 + size:]
        q = p + 30 + nlen + xlen + info.compress_size
        if flags & 8:
            if raw[q:q + 4] == b'PK\x07\x08':
                q += 4
            layout = '<IQQ' if zip64 else '<III'
            crc, csize, usize = struct.unpack_from(layout, raw, q)
            q += struct.calcsize(layout)
        if (crc, csize, usize) != (info.CRC, info.compress_size, info.file_size):
            problems.append(info.filename + ': local CRC and sizes differ from the central ones')
        if q != end:
            problems.append(info.filename + ': the next record starts at %d, not %d' % (end, q))
for root, dirs, files in os.walk(a.expected):
    for n in dirs + files:
        rel = os.path.relpath(os.path.join(root, n), a.expected)
        if rel not in seen:
            problems.append(rel + ': missing from the archive')
print('\n'.join(problems))
sys.exit(1 if problems else 0)
)";

// Writes the folder it runs in into an archive ("-" for standard output),
// folders included, deflated or stored, with a comment.
constexpr const char* kMakeScript = R"(import os, sys, zipfile
out, method, comment = sys.argv[1], sys.argv[2], sys.argv[3]
compression = {'deflated': zipfile.ZIP_DEFLATED, 'stored': zipfile.ZIP_STORED}[method]
with zipfile.ZipFile(sys.stdout.buffer if out == '-' else out, 'w', compression) as z:
    for root, dirs, files in os.walk('.'):
        dirs.sort()
        for n in sorted(dirs + files):
            path = os.path.join(root, n)
            z.write(path, os.path.relpath(path, '.'))
    z.comment = comment.encode()
)";

// What the peers must find in an archive.
struct PeerExpectation {
  std::string password;
  // Of every file entry, which are then all encrypted when a password is
  // given; none for archives that mix methods or encryption.
  std::optional<int> method;
  std::string comment;
  bool times = false;  // file times match the tree's
};

// ---------------------------------------------------------------------------
// The engine

// Adds each member through AddFromStream, one run each, with the writer's
// settings as they are.
void AddMembers(TZipWriter& writer, const std::vector<Member>& members) {
  for (const Member& member : members) {
    MemoryStream source(std::span<const uint8_t>(member.data));
    ASSERT_EQ(writer.AddFromStream(&source, member.stored_name), 1) << member.stored_name;
  }
}

// Reads `archive` under the signature set in force: every file entry through
// ExtractToStream, then the whole archive through ExtractFiles into `scratch`;
// both must give the files under `expected_root`. With `times` the extracted
// files must also carry the times of the expected ones.
void ExpectEngineReads(const fs::path& archive, const fs::path& expected_root,
                       const fs::path& scratch, const PeerExpectation& expect) {
  const Tree expected = TreeOf(expected_root);
  std::string complaints;
  TZipReader reader;
  reader.SetZipName(archive.string());
  reader.Password = expect.password;
  reader.OnBadCRC = [&](TZipReader&, uint32_t, uint32_t, int index) {
    complaints += "bad CRC in entry " + std::to_string(index) + "\n";
  };
  reader.OnSkippingFile = [&](TZipReader&, int reason, const std::string& name, int, bool&) {
    complaints += "skipped " + name + " for reason " + std::to_string(reason) + "\n";
  };
  ASSERT_NO_THROW(reader.OpenArchive());
  EXPECT_EQ(reader.ZipComment(), expect.comment);

  Tree from_streams;
  for (int i = 0; i < reader.EntryCount(); ++i) {
    const std::string stored_name = reader.Entry(i).StoredName();
    if (reader.Entry(i).FileName().empty()) continue;
    MemoryStream out;
    EXPECT_EQ(reader.ExtractToStream(&out, stored_name), 1) << stored_name;
    from_streams[DiskName(stored_name)] = out.Bytes();
  }
  EXPECT_EQ(TreeDifferences(FilesOf(expected), from_streams), "");

  fs::create_directories(scratch);
  reader.SetDestDir(scratch.string());
  reader.DoAll = true;
  reader.RecreateDirs = true;
  reader.OverwriteMode = TUZOverwriteMode::Always;
  EXPECT_EQ(reader.ExtractFiles(), static_cast<int>(FilesOf(expected).size()));
  EXPECT_EQ(TreeDifferences(FilesOf(expected), FilesOf(TreeOf(scratch))), "");
  EXPECT_EQ(complaints, "");

  if (!expect.times) return;
  for (const auto& item : FilesOf(expected)) {
    EXPECT_EQ(fs::last_write_time(scratch / item.first),
              fs::last_write_time(expected_root / item.first))
        << item.first;
  }
}

// Opening `archive` under the signature set in force finds no end record:
// an empty directory when the file is taken for part of a set, an error when
// it is taken for no archive.
void ExpectNoArchive(const fs::path& archive) {
  TZipReader lenient;
  lenient.SetZipName(archive.string());
  lenient.IncompleteZipMode = TIncompleteZipMode::izAssumeMulti;
  ASSERT_NO_THROW(lenient.OpenArchive());
  EXPECT_EQ(lenient.EntryCount(), 0);

  TZipReader strict;
  strict.SetZipName(archive.string());
  strict.IncompleteZipMode = TIncompleteZipMode::izAssumeNotAZip;
  EXPECT_THROW(strict.OpenArchive(), ENotAZipFile);
}

// ---------------------------------------------------------------------------
// Fixture

// Names each case of a table after its label.
template <typename Case>
std::string LabelOf(const ::testing::TestParamInfo<Case>& info) {
  return info.param.label;
}

class ZipInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"zip", "unzip", "python3"}) {
      if (RunCommand(std::string("command -v ") + tool).status != 0) {
        GTEST_SKIP() << tool << " is not installed (tools/bootstrap.sh installs it), "
                     << "so there is no independent tool to check archives against";
      }
    }
    std::ofstream(dir_ / "check_zip.py") << kCheckScript;
    std::ofstream(dir_ / "make_zip.py") << kMakeScript;
  }

  void TearDown() override { SetArchiveSignatures(StandardSignatures); }

  fs::path Site() const { return dir_ / "site"; }

  // Runs Info-ZIP's test and the zipfile check on `archive` against `tree`.
  void ExpectPeersRead(const fs::path& archive, const fs::path& tree,
                       const PeerExpectation& expect) const {
    const std::string password = expect.password.empty() ? "" : " -P " + Quoted(expect.password);
    const CommandResult unzip = RunCommand("unzip -tq" + password + " " + Quoted(archive));
    EXPECT_EQ(unzip.status, 0) << unzip.output;

    std::string check = "python3 " + Quoted(dir_ / "check_zip.py") + " " + Quoted(archive) + " " +
                        Quoted(tree) + " --password=" + Quoted(expect.password) +
                        " --comment=" + Quoted(expect.comment);
    if (expect.method) check += " --method=" + std::to_string(*expect.method);
    if (expect.times) check += " --times";
    const CommandResult python = RunCommand(check);
    EXPECT_EQ(python.status, 0) << python.output;
  }

  // Runs `command` in the site folder; @ARCHIVE@ and @MAKER@ in it stand for
  // `archive` and the zipfile script.
  void MakeWithPeer(std::string command, const fs::path& archive) const {
    for (const auto& [token, value] : {std::pair<std::string, fs::path>{"@ARCHIVE@", archive},
                                       {"@MAKER@", dir_ / "make_zip.py"}}) {
      for (size_t at; (at = command.find(token)) != std::string::npos;) {
        command.replace(at, token.size(), Quoted(value));
      }
    }
    const CommandResult made = RunCommand("cd " + Quoted(Site()) + " && " + command);
    ASSERT_EQ(made.status, 0) << command << "\n" << made.output;
  }

  TempDir dir_;
};

// ---------------------------------------------------------------------------
// Archives the engine writes, read by the peers

struct WriteCase {
  const char* label;
  int pack_level;
  const char* password;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.label; }

constexpr WriteCase kWriteCases[] = {
    {"Level1", 1, ""},
    {"Level6", 6, ""},
    {"Level9", 9, ""},
    {"Stored", 0, ""},
    {"EncryptedDeflated", 9, "pass word"},
    {"EncryptedStored", 0, "pass word"},
};

class EngineArchiveTest : public ZipInteropTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(EngineArchiveTest, PassesUnzipTestAndReadsInZipfile) {
  const WriteCase& c = GetParam();
  const std::vector<Member> members = SiteMembers();
  WriteTree(Site(), members);
  const fs::path archive = dir_ / "engine.zip";
  TZipWriter writer;
  writer.SetZipName(archive.string());
  writer.SetStorePaths(true);
  writer.PackLevel = c.pack_level;
  writer.Password = c.password;
  ASSERT_NO_FATAL_FAILURE(AddMembers(writer, members));

  ExpectPeersRead(
      archive, Site(),
      {.password = c.password,
       .method = c.pack_level == 0 ? zip_format::kMethodStored : zip_format::kMethodDeflated,
       .comment = "",
       .times = false});
}

INSTANTIATE_TEST_SUITE_P(Settings, EngineArchiveTest, ::testing::ValuesIn(kWriteCases),
                         LabelOf<WriteCase>);

TEST_F(ZipInteropTest, FilesAddedFromASiteFolderKeepTheirPathsAndTimes) {
  WriteTree(Site(), SiteMembers());
  const fs::path archive = dir_ / "engine.zip";
  TZipWriter writer;
  writer.SetZipName(archive.string());
  writer.SetRootDir(Site().string());
  writer.SetRelativePaths(true);
  writer.PackLevel = 9;
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(Site())) {
    writer.FilesList.push_back(item.path().string() + (item.is_directory() ? "/" : ""));
  }
  const int expected = static_cast<int>(writer.FilesList.size());
  EXPECT_EQ(writer.AddFiles(), expected);

  ExpectPeersRead(
      archive, Site(),
      {.password = "", .method = zip_format::kMethodDeflated, .comment = "", .times = true});
}

// The engine rewrites an archive made by a peer: the entries it does not
// replace and the archive comment are carried over as they were, an entry's
// data descriptor (announced by flag bit 3) included.
struct UpdateCase {
  const char* label;
  const char* command;  // see MakeWithPeer
  const char* password;
  const char* comment;
};

void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.label; }

constexpr UpdateCase kUpdateCases[] = {
    {"InfoZip", "zip -q -r @ARCHIVE@ . && echo 'Made by zip' | zip -q -z @ARCHIVE@", "",
     "Made by zip"},
    // Encrypted entries carry data descriptors, which zip -z keeps.
    {"InfoZipEncrypted",
     "zip -q -r -e -P 'pass word' @ARCHIVE@ . && echo 'Made by zip' | zip -q -z @ARCHIVE@",
     "pass word", "Made by zip"},
    // Entries written to a pipe carry data descriptors (zip -z would drop them).
    {"InfoZipStreamed", "zip -q -r - . | cat > @ARCHIVE@", "", ""},
    {"ZipfileStreamed", "python3 @MAKER@ - deflated 'Made by zipfile' | cat > @ARCHIVE@", "",
     "Made by zipfile"},
};

class PeerArchiveUpdateTest : public ZipInteropTest,
                              public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(PeerArchiveUpdateTest, KeepsOtherEntriesAndTheComment) {
  const UpdateCase& c = GetParam();
  WriteTree(Site(), SiteMembers());
  const fs::path archive = dir_ / "peer.zip";
  ASSERT_NO_FATAL_FAILURE(MakeWithPeer(c.command, archive));

  const std::vector<Member> changes = {{"index.htm", HtmlText(300'000, 11)},
                                       {"sub\\added.htm", HtmlText(20'000, 12)}};
  WriteTree(Site(), changes);
  TZipWriter writer;
  writer.SetZipName(archive.string());
  writer.SetStorePaths(true);
  writer.Password = c.password;
  ASSERT_NO_FATAL_FAILURE(AddMembers(writer, changes));

  const PeerExpectation expect = {
      .password = c.password, .method = std::nullopt, .comment = c.comment, .times = false};
  ExpectPeersRead(archive, Site(), expect);
  ExpectEngineReads(archive, Site(), dir_ / "extracted", expect);
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerArchiveUpdateTest, ::testing::ValuesIn(kUpdateCases),
                         LabelOf<UpdateCase>);

// zip reading standard input writes a Zip64 extra field and a data
// descriptor with 64-bit sizes; a copied entry keeps both.
TEST_F(ZipInteropTest, UpdatesAnArchiveZipStreamedFromStandardInput) {
  fs::create_directories(Site());
  const fs::path expected = dir_ / "expected";
  WriteTree(expected, {{"-", HtmlText(500'000, 21)}});
  const fs::path archive = dir_ / "stdin.zip";
  ASSERT_NO_FATAL_FAILURE(
      MakeWithPeer("zip -q - - < " + Quoted(expected / "-") + " | cat > @ARCHIVE@", archive));

  const std::vector<Member> added = {{"added.htm", HtmlText(20'000, 22)}};
  WriteTree(expected, added);
  TZipWriter writer;
  writer.SetZipName(archive.string());
  ASSERT_NO_FATAL_FAILURE(AddMembers(writer, added));

  const PeerExpectation expect = {
      .password = "", .method = std::nullopt, .comment = "", .times = false};
  ExpectPeersRead(archive, expected, expect);
  ExpectEngineReads(archive, expected, dir_ / "extracted", expect);
}

// ---------------------------------------------------------------------------
// Archives the peers write, read by the engine

struct PeerCase {
  const char* label;
  const char* command;  // see MakeWithPeer
  const char* password;
  const char* comment;
  bool streamed;  // written to a pipe: every file entry has a data descriptor
};

void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.label; }

constexpr PeerCase kPeerCases[] = {
    {"InfoZipDeflated", "zip -q -r @ARCHIVE@ .", "", "", false},
    {"InfoZipStored", "zip -q -r -0 @ARCHIVE@ .", "", "", false},
    {"InfoZipLevel9", "zip -q -r -9 -X @ARCHIVE@ .", "", "", false},
    {"InfoZipEncrypted", "zip -q -r -e -P 'pass word' @ARCHIVE@ .", "pass word", "", false},
    {"InfoZipComment", "zip -q -r @ARCHIVE@ . && echo 'Site archive' | zip -q -z @ARCHIVE@", "",
     "Site archive", false},
    {"InfoZipStreamed", "zip -q -r - . | cat > @ARCHIVE@", "", "", true},
    // A program in front of the archive, its offsets adjusted by zip -A.
    {"InfoZipBehindAStub",
     "zip -q -r @ARCHIVE@.part . && { printf '#!/bin/sh\\nexit 0\\n'; cat @ARCHIVE@.part; } > "
     "@ARCHIVE@ && zip -q -A @ARCHIVE@",
     "", "", false},
    {"ZipfileDeflated", "python3 @MAKER@ @ARCHIVE@ deflated 'Made by zipfile'", "",
     "Made by zipfile", false},
    {"ZipfileStored", "python3 @MAKER@ @ARCHIVE@ stored ''", "", "", false},
    {"ZipfileStreamed", "python3 @MAKER@ - deflated '' | cat > @ARCHIVE@", "", "", true},
};

class PeerArchiveTest : public ZipInteropTest, public ::testing::WithParamInterface<PeerCase> {};

TEST_P(PeerArchiveTest, ReadsWithTheSameContent) {
  const PeerCase& c = GetParam();
  WriteTree(Site(), SiteMembers());
  const fs::path archive = dir_ / "peer.zip";
  ASSERT_NO_FATAL_FAILURE(MakeWithPeer(c.command, archive));

  if (c.streamed) {
    TZipReader reader;
    reader.SetZipName(archive.string());
    reader.OpenArchive();
    for (int i = 0; i < reader.EntryCount(); ++i) {
      if (reader.Entry(i).FileName().empty()) continue;
      EXPECT_TRUE(reader.Entry(i).HasDataDescriptor()) << reader.Entry(i).StoredName();
    }
  }
  ExpectEngineReads(
      archive, Site(), dir_ / "extracted",
      {.password = c.password, .method = std::nullopt, .comment = c.comment, .times = true});
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerArchiveTest, ::testing::ValuesIn(kPeerCases),
                         LabelOf<PeerCase>);

// A folder entry makes its folder: the empty folders of a site come back.
TEST_F(ZipInteropTest, ExtractFilesRecreatesFoldersOfFolderEntries) {
  WriteTree(Site(), SiteMembers());
  for (const char* command : {"zip -q -r @ARCHIVE@ .", "python3 @MAKER@ @ARCHIVE@ stored ''"}) {
    SCOPED_TRACE(command);
    const fs::path archive = dir_ / "peer.zip";
    const fs::path scratch = dir_ / "extracted";
    fs::remove(archive);
    fs::remove_all(scratch);
    ASSERT_NO_FATAL_FAILURE(MakeWithPeer(command, archive));

    TZipReader reader;
    reader.SetZipName(archive.string());
    reader.SetDestDir(scratch.string());
    reader.DoAll = true;
    reader.RecreateDirs = true;
    reader.ExtractFiles();
    EXPECT_TRUE(fs::is_directory(scratch / "sub/empty dir"));
    EXPECT_EQ(TreeDifferences(TreeOf(Site()), TreeOf(scratch)), "");
  }
}

TEST_F(ZipInteropTest, ReadsAnEntryZipStreamedFromStandardInput) {
  fs::create_directories(Site());
  // zip names the entry "-".
  const fs::path expected = dir_ / "expected";
  WriteTree(expected, {{"-", HtmlText(500'000, 21)}});
  const fs::path archive = dir_ / "stdin.zip";
  ASSERT_NO_FATAL_FAILURE(
      MakeWithPeer("zip -q - - < " + Quoted(expected / "-") + " | cat > @ARCHIVE@", archive));
  ExpectEngineReads(archive, expected, dir_ / "extracted",
                    {.password = "", .method = std::nullopt, .comment = "", .times = false});
}

// ---------------------------------------------------------------------------
// Re-signed archives

// Writes the members with every way an entry is written: deflated at several
// levels, stored, encrypted (only the second member, with "pass word"),
// empty and a folder.
void WriteMixedArchive(const fs::path& archive, const std::vector<Member>& members) {
  TZipWriter writer;
  writer.SetZipName(archive.string());
  writer.SetStorePaths(true);
  for (size_t i = 0; i < members.size(); ++i) {
    writer.PackLevel = static_cast<int>(i * 4 % 10);
    writer.Password = i == 1 ? "pass word" : "";
    ASSERT_NO_FATAL_FAILURE(AddMembers(writer, {members[i]}));
  }
}

struct ResignCase {
  const char* label;
  SignatureSet set;
};

void PrintTo(const ResignCase& c, std::ostream* os) { *os << c.label; }

constexpr ResignCase kResignCases[] = {
    {"Project", ProjectSignatures},
    {"Support", SupportSignatures},
};

class ResignedArchiveTest : public ZipInteropTest,
                            public ::testing::WithParamInterface<ResignCase> {
 protected:
  const PeerExpectation mixed_expectation_ = {
      .password = "pass word", .method = std::nullopt, .comment = "", .times = false};
};

TEST_P(ResignedArchiveTest, StandardArchiveResignedReadsOnlyUnderTheNewSet) {
  const std::vector<Member> members = SiteMembers();
  WriteTree(Site(), members);
  const fs::path standard = dir_ / "standard.zip";
  ASSERT_NO_FATAL_FAILURE(WriteMixedArchive(standard, members));
  std::vector<uint8_t> bytes = ReadFileBytes(standard);
  ASSERT_NO_FATAL_FAILURE(Resign(bytes, GetParam().set));
  const fs::path resigned = dir_ / "resigned.qvx";
  WriteFileBytes(resigned, bytes);

  SetArchiveSignatures(GetParam().set);
  ExpectEngineReads(resigned, Site(), dir_ / "extracted", mixed_expectation_);
  ExpectNoArchive(standard);

  SetArchiveSignatures(StandardSignatures);
  ExpectNoArchive(resigned);
}

// Written under one of the program's sets, an archive is a standard one but
// for its signatures.
TEST_P(ResignedArchiveTest, ArchiveOfTheSetResignedToStandardPassesThePeers) {
  const std::vector<Member> members = SiteMembers();
  WriteTree(Site(), members);
  SetArchiveSignatures(GetParam().set);
  const fs::path own = dir_ / "own.qvx";
  ASSERT_NO_FATAL_FAILURE(WriteMixedArchive(own, members));
  std::vector<uint8_t> bytes = ReadFileBytes(own);
  ASSERT_NO_FATAL_FAILURE(Resign(bytes, StandardSignatures));
  SetArchiveSignatures(StandardSignatures);
  const fs::path standard = dir_ / "standard.zip";
  WriteFileBytes(standard, bytes);

  ExpectPeersRead(standard, Site(), mixed_expectation_);
}

INSTANTIATE_TEST_SUITE_P(Sets, ResignedArchiveTest, ::testing::ValuesIn(kResignCases),
                         LabelOf<ResignCase>);

}  // namespace
}  // namespace quorvex
