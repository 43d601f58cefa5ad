// The strong entry cipher exchanged with independent tools: what the engine
// writes with AES-256 under the standard signatures is tested and extracted by
// 7-Zip and bsdtar with the right password and refused with a wrong one; what
// 7-Zip writes with AES-256 reads back here; and damage to each part of an
// entry is told, leaving nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "archive/byte_order.h"
#include "archive/signatures.h"
#include "archive/zip_aes.h"
#include "archive/zip_reader.h"
#include "archive/zip_writer.h"
#include "platform/memory_stream.h"
#include "tests/support/file_bytes.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using testing::Quoted;
using testing::ReadFileBytes;
using testing::RunCommand;
using testing::TempDir;
using testing::WriteFileBytes;

constexpr const char* kPassword = "tide $^*@#~ 42";

// The files of a small site: text, an empty file, and noise larger than a
// megabyte, which neither method shrinks.
std::vector<std::pair<std::string, std::vector<uint8_t>>> SiteFiles() {
  std::string page = "<!DOCTYPE html>\n<html><body>\n";
  while (page.size() < 20000) page += "<p>Trips for every tide, from the harbour lane.</p>\n";
  std::vector<uint8_t> noise(1'300'000);
  std::mt19937 generator(7);
  for (uint8_t& byte : noise) byte = static_cast<uint8_t>(generator());
  return {{"index.html", {page.begin(), page.end()}}, {"empty.txt", {}}, {"photo.bin", noise}};
}

// Reasons the reader gave for passing entries over.
struct Skips {
  std::vector<int> reasons;
};

// Extracts `name` of `archive` with `password` into memory; none when the
// entry was passed over (the reasons in `skips`).
std::optional<std::vector<uint8_t>> ReadEntry(const fs::path& archive, const std::string& name,
                                              const std::string& password, Skips& skips) {
  TZipReader reader;
  reader.SetZipName(archive.string());
  reader.Password = password;
  reader.OnSkippingFile = [&](TZipReader&, int reason, const std::string&, int, bool&) {
    skips.reasons.push_back(reason);
  };
  MemoryStream out;
  if (reader.ExtractToStream(&out, name) != 1) return std::nullopt;
  return out.Bytes();
}

class ZipAesInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"7z", "bsdtar"}) {
      if (RunCommand(std::string("command -v ") + tool).status != 0) {
        GTEST_SKIP() << tool << " is not installed (tools/bootstrap.sh installs it)";
      }
    }
    SetArchiveSignatures(StandardSignatures);
    fs::create_directories(Site());
    for (const auto& [name, bytes] : SiteFiles()) WriteFileBytes(Site() / name, bytes);
  }
  void TearDown() override { SetArchiveSignatures(StandardSignatures); }

  fs::path Site() const { return dir_ / "site"; }

  // An archive of the site written by the engine with AES-256.
  fs::path WriteWithEngine(int pack_level) {
    const fs::path archive = dir_ / ("engine" + std::to_string(pack_level) + ".zip");
    TZipWriter writer;
    writer.SetZipName(archive.string());
    writer.PackLevel = pack_level;
    writer.Password = kPassword;
    writer.Cipher = EntryCipher::kAes256;
    for (const auto& [name, bytes] : SiteFiles())
      writer.FilesList.push_back((Site() / name).string());
    EXPECT_EQ(writer.AddFiles(), 3);
    return archive;
  }

  TempDir dir_;
};

TEST_F(ZipAesInteropTest, PeersReadWhatTheEngineWritesOnlyWithThePassword) {
  for (const int level : {0, 6}) {
    SCOPED_TRACE(level);
    const fs::path archive = WriteWithEngine(level);

    const auto seven = RunCommand("7z t -p" + Quoted(kPassword) + " " + Quoted(archive));
    EXPECT_EQ(seven.status, 0) << seven.output;
    const auto listed = RunCommand("7z l -slt " + Quoted(archive));
    EXPECT_NE(
        listed.output.find(level == 0 ? "Method = AES-256 Store" : "Method = AES-256 Deflate"),
        std::string::npos)
        << listed.output;
    EXPECT_NE(RunCommand("7z t -pwrong " + Quoted(archive)).status, 0);

    const fs::path out = dir_ / ("bsdtar" + std::to_string(level));
    fs::create_directories(out);
    const auto bsdtar = RunCommand("bsdtar -xf " + Quoted(archive) + " --passphrase " +
                                   Quoted(kPassword) + " -C " + Quoted(out));
    EXPECT_EQ(bsdtar.status, 0) << bsdtar.output;
    for (const auto& [name, bytes] : SiteFiles()) {
      EXPECT_EQ(ReadFileBytes(out / name), bytes) << name;
    }
    const fs::path refused = dir_ / ("refused" + std::to_string(level));
    fs::create_directories(refused);
    EXPECT_NE(
        RunCommand("bsdtar -xf " + Quoted(archive) + " --passphrase wrong -C " + Quoted(refused))
            .status,
        0);

    // And the engine reads its own archive.
    for (const auto& [name, bytes] : SiteFiles()) {
      Skips skips;
      EXPECT_EQ(ReadEntry(archive, name, kPassword, skips), bytes) << name;
    }
  }
}

TEST_F(ZipAesInteropTest, TheEngineReadsWhat7ZipWrites) {
  for (const char* level : {"-mx=0", "-mx=5"}) {
    SCOPED_TRACE(level);
    const fs::path archive = dir_ / (std::string("seven") + level + ".zip");
    const auto made =
        RunCommand("cd " + Quoted(Site()) + " && 7z a -tzip -mem=AES256 " + level + " -p" +
                   Quoted(kPassword) + " " + Quoted(archive) + " index.html empty.txt photo.bin");
    ASSERT_EQ(made.status, 0) << made.output;
    for (const auto& [name, bytes] : SiteFiles()) {
      Skips skips;
      EXPECT_EQ(ReadEntry(archive, name, kPassword, skips), bytes) << name;
      EXPECT_TRUE(skips.reasons.empty()) << name;
    }
    Skips skips;
    EXPECT_EQ(ReadEntry(archive, "index.html", "wrong", skips), std::nullopt);
    EXPECT_EQ(skips.reasons, std::vector<int>{kSkipWrongPassword});
  }
}

TEST_F(ZipAesInteropTest, DamageToEachPartIsToldAndLeavesNothingBehind) {
  const fs::path archive = WriteWithEngine(6);
  const std::vector<uint8_t> original = ReadFileBytes(archive);
  // The first entry's parts, from its local header.
  const size_t data_start = 30 + GetU16(&original[26]) + GetU16(&original[28]);
  const size_t compressed = GetU32(&original[18]);
  // Another salt gives other keys, whose verifier differs but for one time in
  // 65536, when the code tells instead.
  const struct {
    const char* part;
    size_t offset;
    std::vector<int> reasons;  // any one of them
  } cases[] = {
      {"salt", data_start + 3, {kSkipWrongPassword, kSkipDamaged}},
      {"verifier", data_start + kAesSaltSize, {kSkipWrongPassword}},
      {"data", data_start + kAesSaltSize + kAesVerifierSize + 5, {kSkipDamaged}},
      {"authentication code", data_start + compressed - 1, {kSkipDamaged}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> damaged = original;
    damaged[c.offset] ^= 0x20;
    const fs::path copy = dir_ / (std::string("damaged-") + c.part + ".zip");
    WriteFileBytes(copy, damaged);

    TZipReader reader;
    reader.SetZipName(copy.string());
    reader.Password = kPassword;
    std::vector<int> reasons;
    reader.OnSkippingFile = [&](TZipReader&, int reason, const std::string&, int, bool&) {
      reasons.push_back(reason);
    };
    const fs::path out = dir_ / (std::string("out-") + c.part);
    fs::create_directories(out);
    reader.SetDestDir(out.string());
    reader.FilesList = {"index.html"};
    EXPECT_EQ(reader.ExtractFiles(), 0) << c.part;
    ASSERT_EQ(reasons.size(), 1u) << c.part;
    EXPECT_NE(std::find(c.reasons.begin(), c.reasons.end(), reasons[0]), c.reasons.end())
        << c.part << ": " << reasons[0];
    EXPECT_TRUE(fs::is_empty(out)) << c.part;
  }
}

}  // namespace
}  // namespace quorvex
