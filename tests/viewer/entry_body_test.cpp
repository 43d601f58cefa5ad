// Site files made block by block: decrypted (AES or the traditional cipher)
// and inflated as they are read, in parts, and refused when the data does not
// give the file.
#include "viewer/entry_body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "archive/zip_aes.h"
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

enum class Cipher { kNone, kTraditional, kAes };

// An entry holding `file`, deflated or stored, encrypted with `password` by
// `cipher`; its data lives in `storage`. The traditional header and the AES
// salt are fixed, so that which passwords pass their checks never changes.
SiteEntry MakeEntry(const std::string& file, bool deflated, Cipher cipher,
                    const std::string& password, std::vector<uint8_t>& storage) {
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
  if (cipher == Cipher::kTraditional) {
    entry.flags = zip_format::kFlagEncrypted;
    ZipCipher encryption(password);
    for (int i = 0; i < kEncryptionHeaderSize - 1; ++i) {
      storage.push_back(encryption.EncryptByte(static_cast<uint8_t>(i * 37)));
    }
    storage.push_back(
        encryption.EncryptByte(EncryptionCheckByte(entry.flags, entry.crc, kDosTime)));
    encryption.Encrypt(data);
  }
  if (cipher == Cipher::kAes) {
    // AE-2: no CRC; the authentication code covers the data.
    entry.flags = zip_format::kFlagEncrypted;
    entry.crc = 0;
    entry.aes = AesExtraField{.method = entry.method};
    std::array<uint8_t, kAesSaltSize> salt;
    for (size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<uint8_t>(i * 29 + 3);
    const ZipAesKeys keys(password, salt);
    storage.assign(salt.begin(), salt.end());
    storage.insert(storage.end(), keys.Verifier().begin(), keys.Verifier().end());
    ZipAesCipher encryption(keys);
    encryption.Encrypt(data);
    storage.insert(storage.end(), data.begin(), data.end());
    const auto code = encryption.AuthCode();
    storage.insert(storage.end(), code.begin(), code.end());
    entry.data = storage;
    return entry;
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
  Cipher cipher;
};

const Kind kKinds[] = {
    {"stored", false, Cipher::kNone},
    {"deflated", true, Cipher::kNone},
    {"stored, traditional cipher", false, Cipher::kTraditional},
    {"deflated, traditional cipher", true, Cipher::kTraditional},
    {"stored, AES", false, Cipher::kAes},
    {"deflated, AES", true, Cipher::kAes},
};

constexpr const char* kPassword = "gear ratio";

SiteEntry MakeEntry(const std::string& file, const Kind& kind, std::vector<uint8_t>& storage) {
  return MakeEntry(file, kind.deflated, kind.cipher, kPassword, storage);
}

// The key the entry's reader takes: none for an unencrypted entry.
std::shared_ptr<const EntryKey> KeyOf(const SiteEntry& entry, const Kind& kind,
                                      const std::string& password = kPassword) {
  if (kind.cipher == Cipher::kNone) return nullptr;
  return std::make_shared<const EntryKey>(entry, password);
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
    const SiteEntry entry = MakeEntry(file, kind, storage);
    for (const auto& part : parts) {
      EntryBody body(entry, KeyOf(entry, kind), EntryForm::kUnpacked, part.first, part.length, "<",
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
    const SiteEntry entry = MakeEntry(file, kind, storage);
    const uint64_t stored = entry.PackedSize();
    EntryBody body(entry, KeyOf(entry, kind), EntryForm::kStored, 0, stored);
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
      // AE-2 entries store no CRC: a wrong one is a wrong AES code.
      {"wrong CRC or AES code",
       [](SiteEntry& entry, std::vector<uint8_t>& storage) {
         if (entry.Aes()) {
           storage[storage.size() - kAesAuthCodeSize] ^= 1;
         } else {
           entry.crc ^= 1;
         }
       }},
      {"longer than its size", [](SiteEntry& entry, std::vector<uint8_t>&) { entry.size -= 1; }},
      {"shorter than its size", [](SiteEntry& entry, std::vector<uint8_t>&) { entry.size += 1; }},
      {"a byte changed",
       [](SiteEntry&, std::vector<uint8_t>& storage) { storage[storage.size() / 2] ^= 0x55; }},
      // For deflate data the end mark, after the file's last byte; for AES
      // the code's.
      {"the last byte changed",
       [](SiteEntry&, std::vector<uint8_t>& storage) { storage.back() ^= 0x55; }},
  };
  for (const Kind& kind : kKinds) {
    for (const auto& damage : damages) {
      std::vector<uint8_t> storage;
      SiteEntry entry = MakeEntry(file, kind, storage);
      damage.damage(entry, storage);
      EntryBody body(entry, KeyOf(entry, kind), EntryForm::kUnpacked, 0, entry.size);
      EXPECT_THROW(Drain(body), DamagedEntryError) << kind.what << ", " << damage.what;
    }
  }
}

TEST(EntryBodyTest, StoredFormOfAnAesEntryEndsWithItsCodeChecked) {
  // The code is checked before the last bytes of the packed data go out.
  const Kind kind{"deflated, AES", true, Cipher::kAes};
  std::vector<uint8_t> storage;
  SiteEntry entry = MakeEntry(LargeFile(), kind, storage);
  storage.back() ^= 1;
  EntryBody body(entry, KeyOf(entry, kind), EntryForm::kStored, 0, entry.PackedSize());
  EXPECT_THROW(Drain(body), DamagedEntryError);
}

// A password other than kPassword that the entry's header (check byte or
// AES verifier) lets through, or one it refuses.
std::string OtherPassword(const SiteEntry& entry, bool passes_check) {
  for (int n = 0;; ++n) {
    const std::string candidate = "guess" + std::to_string(n);
    if (EntryKey(entry, candidate).FitsHeader(entry) == passes_check) return candidate;
  }
}

TEST(EntryBodyTest, PasswordCheckTellsAWrongPasswordFromDamagedData) {
  const std::string file = LargeFile();
  for (const Kind& kind : kKinds) {
    if (kind.cipher == Cipher::kNone) continue;
    std::vector<uint8_t> storage;
    const SiteEntry entry = MakeEntry(file, kind, storage);
    EXPECT_EQ(CheckKey(entry, EntryKey(entry, kPassword)), PasswordCheck::kOpens) << kind.what;
    const std::string refused = OtherPassword(entry, false);
    EXPECT_EQ(CheckKey(entry, EntryKey(entry, refused)), PasswordCheck::kWrongPassword)
        << kind.what;
    // The reader refuses a password its header does not take.
    const EntryKey refused_key(entry, refused);
    EXPECT_THROW(EntryReader(entry, &refused_key, EntryForm::kUnpacked), DamagedEntryError)
        << kind.what;

    std::vector<uint8_t> damaged_storage;
    SiteEntry damaged = MakeEntry(file, kind, damaged_storage);
    damaged_storage[damaged_storage.size() - 12] ^= 1;
    EXPECT_EQ(CheckKey(damaged, EntryKey(damaged, kPassword)), PasswordCheck::kDamaged)
        << kind.what;
    EXPECT_EQ(UnlockedBytes(damaged, EntryKey(damaged, kPassword)), std::nullopt) << kind.what;
    EXPECT_EQ(UnlockedBytes(entry, EntryKey(entry, kPassword)), file) << kind.what;
  }
  // Through the traditional check byte (one password in 256), the data does
  // not decrypt to the file. (Finding one through the AES verifier takes
  // tens of thousands of key derivations.)
  std::vector<uint8_t> storage;
  const SiteEntry entry = MakeEntry(file, true, Cipher::kTraditional, kPassword, storage);
  EXPECT_EQ(CheckKey(entry, EntryKey(entry, OtherPassword(entry, true))), PasswordCheck::kDamaged);
}

TEST(EntryBodyTest, AesKeysAreTheEntrysOwn) {
  // The same password gives another entry, with another salt, other keys.
  const std::string file = LargeFile();
  std::vector<uint8_t> storage, other_storage;
  const SiteEntry entry = MakeEntry(file, true, Cipher::kAes, kPassword, storage);
  SiteEntry other = MakeEntry(file, true, Cipher::kAes, kPassword, other_storage);
  other_storage[0] ^= 1;  // another salt
  const EntryKey key(entry, kPassword);
  EXPECT_TRUE(key.FitsHeader(entry));
  EXPECT_FALSE(std::ranges::equal(key.AesKeys()->EncryptionKey(),
                                  EntryKey(other, kPassword).AesKeys()->EncryptionKey()));
  // A traditional entry is no AES entry, nor the other way round.
  std::vector<uint8_t> traditional_storage;
  const SiteEntry traditional =
      MakeEntry(file, true, Cipher::kTraditional, kPassword, traditional_storage);
  EXPECT_FALSE(key.FitsHeader(traditional));
  EXPECT_FALSE(EntryKey(traditional, kPassword).FitsHeader(entry));
}

}  // namespace
}  // namespace quorvex::viewer
