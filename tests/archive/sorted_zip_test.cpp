/*
 * Checks the list of archive entries that keeps itself in the order of a chosen sort mode. Add
 * puts an entry in its sorted place, and Find and FindName search by that same order, so positions
 * depend on the mode in force. The tests load one fixture of five entries and compare the
 * resulting names or indexes. A view made from another list has its own order but shares the
 * entries.
 */
#include "archive/sorted_zip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex {
namespace {

// Packs a date as DOS does, with the time half left zero: 1 May 2020 gives 40 << 25, 5 << 21 and 1
// << 16, together 0x50A10000. The year must be 1980 or later. Nothing checks the day, which lets
// the fixture build 30 February.
uint32_t Date(int year, int month, int day) {
  return (static_cast<uint32_t>(year - 1980) << 25) | (static_cast<uint32_t>(month) << 21) |
         (static_cast<uint32_t>(day) << 16);
}

// Sets just the fields that the sort modes compare.
TZipHeaderInfo Entry(std::string_view directory, std::string_view name, uint32_t date,
                     int64_t compressed, int64_t uncompressed, int64_t offset) {
  TZipHeaderInfo entry;
  entry.SetDirectory(directory);
  entry.SetFileName(name);
  entry.DosDateTime = date;
  entry.CompressedSize = compressed;
  entry.UncompressedSize = uncompressed;
  entry.LocalHeaderOffset = offset;
  return entry;
}

// Five entries whose orders differ in every mode.
std::vector<TZipHeaderInfo> Fixture() {
  return {
      Entry("img\\", "b.gif", Date(2020, 5, 1), 90, 100, 400),   // rate 90
      Entry("", "Index.htm", Date(2023, 1, 1), 30, 100, 0),      // rate 30
      Entry("Docs\\", "a.txt", Date(2021, 2, 30), 10, 40, 200),  // invalid date, rate 25
      Entry("docs\\", "C.txt", Date(2022, 7, 1), 50, 0, 100),    // rate 0 (no data)
      Entry("", "z.css", Date(2019, 1, 1), 500, 200, 300),       // rate capped at 100
  };
}

std::vector<std::string> Names(const TSortedZip& list) {
  std::vector<std::string> names;
  for (size_t i = 0; i < list.Count(); ++i) names.push_back(list[i].StoredName());
  return names;
}

TEST(SortedZipTest, EachModeOrdersTheEntries) {
  struct Case {
    TZipSortMode mode;
    std::vector<std::string> order;
  };
  // Names compare without regard to case, so "Docs\a.txt" comes before "docs\C.txt". Dates, sizes
  // and rates run from high to low, and the invalid date goes last, after 2019. ByNone follows the
  // local header offset, from 0 up to 400. In ByUnCompressedSize, b.gif and Index.htm tie at 100
  // and stay in fixture order.
  const Case cases[] = {
      {TZipSortMode::ByName, {"Docs\\a.txt", "docs\\C.txt", "img\\b.gif", "Index.htm", "z.css"}},
      {TZipSortMode::ByFileName,
       {"Docs\\a.txt", "img\\b.gif", "docs\\C.txt", "Index.htm", "z.css"}},
      // Equal keys keep the order in which the entries were added.
      {TZipSortMode::ByDirectoryName,
       {"Index.htm", "z.css", "Docs\\a.txt", "docs\\C.txt", "img\\b.gif"}},
      {TZipSortMode::ByDate, {"Index.htm", "docs\\C.txt", "img\\b.gif", "z.css", "Docs\\a.txt"}},
      {TZipSortMode::ByCompressedSize,
       {"z.css", "img\\b.gif", "docs\\C.txt", "Index.htm", "Docs\\a.txt"}},
      {TZipSortMode::ByUnCompressedSize,
       {"z.css", "img\\b.gif", "Index.htm", "Docs\\a.txt", "docs\\C.txt"}},
      {TZipSortMode::ByRate, {"z.css", "img\\b.gif", "Index.htm", "Docs\\a.txt", "docs\\C.txt"}},
      {TZipSortMode::ByNone, {"Index.htm", "docs\\C.txt", "Docs\\a.txt", "z.css", "img\\b.gif"}},
  };
  for (const Case& c : cases) {
    TSortedZip list(c.mode);
    for (const TZipHeaderInfo& entry : Fixture()) list.Add(entry);
    EXPECT_EQ(Names(list), c.order) << "mode " << static_cast<int>(c.mode);
  }
}

TEST(SortedZipTest, ChangingTheModeReorders) {
  TSortedZip list(TZipSortMode::ByNone);
  for (const TZipHeaderInfo& entry : Fixture()) list.Add(entry);
  list.SetSortMode(TZipSortMode::ByName);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Docs\\a.txt", "docs\\C.txt", "img\\b.gif",
                                                   "Index.htm", "z.css"}));
  // In offset order z.css stood at index 3; finding it at 4 shows that the search follows the new
  // order.
  EXPECT_EQ(list.FindName("z.css"), 4);
}

TEST(SortedZipTest, FindsByBinarySearchInItsOwnMode) {
  TSortedZip by_name(TZipSortMode::ByName);
  for (const TZipHeaderInfo& entry : Fixture()) by_name.Add(entry);
  EXPECT_EQ(by_name.FindName("DOCS\\c.TXT"), 1);
  EXPECT_EQ(by_name.FindName("index.htm"), 3);
  EXPECT_EQ(by_name.FindName("b.gif"), -1) << "a name without its directory is another name";
  // A directory alone is a name with an empty file part, and no entry has one.
  EXPECT_EQ(by_name.FindName("docs\\"), -1);

  TSortedZip by_offset(TZipSortMode::ByNone);
  for (const TZipHeaderInfo& entry : Fixture()) by_offset.Add(entry);
  TZipHeaderInfo key;
  // In this mode only the offset is compared, so the key needs no name. Offset 300 is the fourth
  // of 0, 100, 200, 300, 400, hence index 3.
  key.LocalHeaderOffset = 300;
  ASSERT_EQ(by_offset.Find(key), 3);
  EXPECT_EQ(by_offset[3].FileName(), "z.css");
  key.LocalHeaderOffset = 301;
  EXPECT_EQ(by_offset.Find(key), -1);
}

TEST(SortedZipTest, FindTakesTheFirstOfEqualEntries) {
  TSortedZip list(TZipSortMode::ByName);
  TZipHeaderInfo first = Entry("", "Same.htm", 0, 1, 1, 10);
  TZipHeaderInfo second = Entry("", "SAME.HTM", 0, 2, 2, 20);
  list.Add(first);
  EXPECT_EQ(list.Add(second), 1u) << "a new entry goes after those it equals";
  // The two names differ only in case and so are equal here. A binary search could land on either,
  // but the result must be the earlier one, told apart by its offset of 10.
  ASSERT_EQ(list.FindName("same.htm"), 0);
  EXPECT_EQ(list[0].LocalHeaderOffset, 10);
}

TEST(SortedZipTest, ViewSharesTheEntriesOfItsSource) {
  TSortedZip directory(TZipSortMode::ByNone);
  for (const TZipHeaderInfo& entry : Fixture()) directory.Add(entry);
  TSortedZip view = TSortedZip::ViewOf(directory, TZipSortMode::ByName);
  ASSERT_EQ(view.Count(), directory.Count());
  EXPECT_EQ(view[0].StoredName(), "Docs\\a.txt");

  // Index 0 by name is "Docs\a.txt", whose offset of 200 puts it at index 2 of the source.
  view[0].MarkedForExtract = true;
  EXPECT_TRUE(directory[2].MarkedForExtract) << "the same entry seen through both lists";

  // Clearing the source drops its own hold on the entries; the view holds them too, so its
  // references stay valid.
  directory.Clear();
  EXPECT_EQ(view[0].FileName(), "a.txt") << "a view keeps its entries alive";
}

TEST(SortedZipTest, DeleteRemovesOneEntry) {
  TSortedZip list(TZipSortMode::ByName);
  for (const TZipHeaderInfo& entry : Fixture()) list.Add(entry);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 4u);
  EXPECT_EQ(list.FindName("docs\\a.txt"), -1);
  // The entries behind the deleted one move up, taking z.css from 4 to 3.
  EXPECT_EQ(list.FindName("z.css"), 3);
}

}  // namespace
}  // namespace quorvex
