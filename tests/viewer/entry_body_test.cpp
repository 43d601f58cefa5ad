// Site files made block by block: decrypted and inflated as they are read,
// in parts, and refused when the data does not give the file.
#include "viewer/entry_body.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "archive/zip_crypt.h"
#include "tests/viewer/zlib_check.h"
#include "viewer/entry_data.h"

namespace quorvex::viewer {
namespace {

constexpr uint32_t kDosTime = 0x5A5A1234;

// Text that packs well, with random stretches, longer than several blocks.
std::string LargeFile() {
  std::mt19937 random(7);
  std::string file;
  while (file.size() < 5 * EntryReader::kBlock + 123) {
    file += "<p>Line " + std::to_string(file.size()) + " of the workshop price list</p>\n";
    for (int i = 0; i < 40; ++i) file += static_cast<char>('a' + random() % 26);
  }
  return file;
}

// An entry holding `file`, deflated or stored, encrypted with `password` when
// it is not empty; its data lives in `storage`. The encryption header is
// fixed so that which passwords pass its check byte never changes.
SiteEntry MakeEntry(const std::string& file, bool deflated, const std::string& password,
                    std::vector<uint8_t>& storage) {
  SiteEntry entry;
  entry.stored_name = "media\\clip.bin";
  entry.method = deflated ? zip_format::kMethodDeflated : zip_format::kMethodStored;
  entry.crc = testing::CrcOf(file);
  entry.size = file.size();
  entry.dos_date_time = kDosTime;
  std::vector<uint8_t> data =
      deflated ? testing::RawDeflate(file)
               : std::vector<uint8_t>(testing::BytesOf(file).begin(), testing::BytesOf(file).end());
  storage.clear();
  if (!password.empty()) {
    entry.flags = zip_format::kFlagEncrypted;
    ZipCipher cipher(password);
    for (int i = 0; i < kEncryptionHeaderSize - 1; ++i) {
      storage.push_back(cipher.EncryptByte(static_cast<uint8_t>(i * 37)));
    }
    storage.push_back(cipher.EncryptByte(EncryptionCheckByte(entry.flags, entry.crc, kDosTime)));
    cipher.Encrypt(data);
  }
  storage.insert(storage.end(), data.begin(), data.end());
  entry.data = storage;
  return entry;
}

std::string Drain(BodySource& body) {
  std::string text;
  for (std::string_view part = body.Next(); !part.empty(); part = body.Next()) {
    EXPECT_LE(part.size(), EntryReader::kBlock);
    text += part;
  }
  return text;
}

struct Kind {
  const char* what;
  bool deflated;
  std::string password;
};

const Kind kKinds[] = {
    {"stored", false, ""},
    {"deflated", true, ""},
    {"stored, encrypted", false, "gear ratio"},
    {"deflated, encrypted", true, "gear ratio"},
};

std::optional<std::string_view> PasswordOf(const Kind& kind) {
  if (kind.password.empty()) return std::nullopt;
  return kind.password;
}

TEST(EntryBodyTest, GivesTheFileAndAnyPartOfIt) {
  const std::string file = LargeFile();
  const uint64_t block = EntryReader::kBlock;
  const struct {
    uint64_t first;
    uint64_t length;
  } parts[] = {{0, file.size()},        {0, 1},
               {block - 1, 2},          {block, block},
               {3 * block + 5, 70000},  {file.size() - 1, 1},
               {file.size() - 500, 500}};
  for (const Kind& kind : kKinds) {
    std::vector<uint8_t> storage;
    const SiteEntry entry = MakeEntry(file, kind.deflated, kind.password, storage);
    for (const auto& part : parts) {
      EntryBody body(entry, PasswordOf(kind), EntryForm::kUnpacked, part.first, part.length, "<",
                     ">");
      EXPECT_EQ(body.Size(), part.length + 2);
      EXPECT_EQ(Drain(body), "<" + file.substr(part.first, part.length) + ">")
          << kind.what << " from " << part.first;
    }
  }
}

TEST(EntryBodyTest, StoredFormIsTheDecryptedDeflateData) {
  const std::string file = LargeFile();
  for (const Kind& kind : kKinds) {
    if (!kind.deflated) continue;
    std::vector<uint8_t> storage;
    const SiteEntry entry = MakeEntry(file, true, kind.password, storage);
    const uint64_t stored = entry.data.size() - (kind.password.empty() ? 0 : kEncryptionHeaderSize);
    EntryBody body(entry, PasswordOf(kind), EntryForm::kStored, 0, stored);
    const std::string raw = Drain(body);
    EXPECT_EQ(raw.size(), stored) << kind.what;
    const std::vector<uint8_t> expected = testing::RawDeflate(file);
    EXPECT_EQ(raw, std::string(expected.begin(), expected.end())) << kind.what;
  }
}

TEST(EntryBodyTest, DataThatDoesNotGiveTheFileIsRefusedBeforeItsEnd) {
  const std::string file = LargeFile();
  const struct {
    const char* what;
    void (*damage)(SiteEntry&, std::vector<uint8_t>&);
  } damages[] = {
      {"wrong CRC", [](SiteEntry& entry, std::vector<uint8_t>&) { entry.crc ^= 1; }},
      {"longer than its size", [](SiteEntry& entry, std::vector<uint8_t>&) { entry.size -= 1; }},
      {"shorter than its size", [](SiteEntry& entry, std::vector<uint8_t>&) { entry.size += 1; }},
      {"a byte changed",
       [](SiteEntry&, std::vector<uint8_t>& storage) { storage[storage.size() / 2] ^= 0x55; }},
      // For deflate data the end mark, after the file's last byte.
      {"the last byte changed",
       [](SiteEntry&, std::vector<uint8_t>& storage) { storage.back() ^= 0x55; }},
  };
  for (const Kind& kind : kKinds) {
    for (const auto& damage : damages) {
      std::vector<uint8_t> storage;
      SiteEntry entry = MakeEntry(file, kind.deflated, kind.password, storage);
      damage.damage(entry, storage);
      EntryBody body(entry, PasswordOf(kind), EntryForm::kUnpacked, 0, entry.size);
      EXPECT_THROW(Drain(body), DamagedEntryError) << kind.what << ", " << damage.what;
    }
  }
}

// A password other than `password` that the entry's header check byte lets
// through, or one it refuses.
std::string OtherPassword(const SiteEntry& entry, bool passes_check) {
  const uint8_t check = EncryptionCheckByte(entry.flags, entry.crc, entry.dos_date_time);
  for (int n = 0;; ++n) {
    const std::string candidate = "guess" + std::to_string(n);
    ZipCipher cipher(candidate);
    std::array<uint8_t, kEncryptionHeaderSize> header;
    std::copy_n(entry.data.begin(), kEncryptionHeaderSize, header.begin());
    if (CheckEncryptionHeader(cipher, header, check) == passes_check) return candidate;
  }
}

TEST(EntryBodyTest, PasswordCheckTellsAWrongPasswordFromDamagedData) {
  const std::string file = LargeFile();
  for (const bool deflated : {false, true}) {
    std::vector<uint8_t> storage;
    const SiteEntry entry = MakeEntry(file, deflated, "gear ratio", storage);
    EXPECT_EQ(CheckPassword(entry, "gear ratio"), PasswordCheck::kOpens) << deflated;
    EXPECT_EQ(CheckPassword(entry, OtherPassword(entry, false)), PasswordCheck::kWrongPassword)
        << deflated;
    // Through the check byte, but the data does not decrypt to the file.
    EXPECT_EQ(CheckPassword(entry, OtherPassword(entry, true)), PasswordCheck::kDamaged)
        << deflated;
    // The reader refuses a password its header does not take.
    EXPECT_THROW(EntryReader(entry, OtherPassword(entry, false), EntryForm::kUnpacked),
                 DamagedEntryError);

    std::vector<uint8_t> damaged_storage;
    SiteEntry damaged = MakeEntry(file, deflated, "gear ratio", damaged_storage);
    damaged_storage[damaged_storage.size() - 10] ^= 1;
    EXPECT_EQ(CheckPassword(damaged, "gear ratio"), PasswordCheck::kDamaged) << deflated;

    std::vector<uint8_t> plain_storage;
    const SiteEntry plain = MakeEntry(file, deflated, "", plain_storage);
    EXPECT_EQ(CheckPassword(plain, "gear ratio"), PasswordCheck::kWrongPassword) << deflated;
  }
}

}  // namespace
}  // namespace quorvex::viewer
