// Files unpacked for browsers that do not take gzip, kept within a budget.
#include "viewer/inflated_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/viewer/zlib_check.h"

namespace quorvex::viewer {
namespace {

// A deflated, unencrypted entry holding `text`; the data lives in `storage`.
SiteEntry DeflatedEntry(const std::string& text, std::vector<uint8_t>& storage) {
  storage = testing::RawDeflate(text);
  SiteEntry entry;
  entry.stored_name = "page.html";
  entry.method = zip_format::kMethodDeflated;
  entry.crc = testing::CrcOf(text);
  entry.size = text.size();
  entry.data = storage;
  return entry;
}

TEST(InflatedCacheTest, AFileIsUnpackedOnceAndKept) {
  std::vector<uint8_t> storage;
  const std::string text(5000, 'a');
  const SiteEntry entry = DeflatedEntry(text, storage);
  InflatedCache cache(1 << 20);
  const auto first = cache.Get(entry);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first, text);
  EXPECT_EQ(cache.Get(entry), first);
}

TEST(InflatedCacheTest, DamagedDataGivesNothingAndIsNotKept) {
  std::vector<uint8_t> storage;
  SiteEntry entry = DeflatedEntry("<p>Opening hours</p>", storage);
  entry.crc ^= 1;
  InflatedCache cache(1 << 20);
  EXPECT_EQ(cache.Get(entry), nullptr);
  EXPECT_EQ(cache.Get(entry), nullptr);
}

TEST(InflatedCacheTest, TheBudgetBoundsWhatIsHeld) {
  std::vector<uint8_t> small_storage, other_storage, large_storage;
  const SiteEntry small = DeflatedEntry(std::string(200, 's'), small_storage);
  const SiteEntry other = DeflatedEntry(std::string(200, 'o'), other_storage);
  const SiteEntry large = DeflatedEntry(std::string(300, 'l'), large_storage);
  InflatedCache cache(1000);  // keeps files of up to 250 bytes, 1000 bytes in all

  // Too large to keep: unpacked anew each time, still correct.
  const auto large_first = cache.Get(large);
  ASSERT_NE(large_first, nullptr);
  EXPECT_EQ(large_first->size(), 300u);
  EXPECT_NE(cache.Get(large), large_first);

  // Five files of 200 bytes fill the budget exactly; a sixth lets go of what
  // was held, and a reply still holding a file keeps its bytes.
  std::vector<std::vector<uint8_t>> storages(4);
  std::vector<SiteEntry> entries;
  for (int i = 0; i < 4; ++i) {
    entries.push_back(DeflatedEntry(std::string(200, static_cast<char>('0' + i)), storages[i]));
  }
  const auto kept = cache.Get(small);
  for (const SiteEntry& entry : entries) cache.Get(entry);
  EXPECT_EQ(cache.Get(small), kept);
  EXPECT_EQ(*cache.Get(other), std::string(200, 'o'));
  EXPECT_NE(cache.Get(small), kept);
  EXPECT_EQ(*kept, std::string(200, 's'));
}

}  // namespace
}  // namespace quorvex::viewer
