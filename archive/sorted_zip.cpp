/*
 * Keeps entries in a vector ordered by the current sort mode. Compare is the single ordering
 * behind sorting, inserting and finding, and the binary searches depend on the items already being
 * in that order, so changing a field that the mode sorts by in place would break them. A view has
 * its own order but shares the entries with its source.
 */
#include "archive/sorted_zip.h"

#include <algorithm>
#include <cassert>

#include "archive/ascii.h"
#include "archive/dos_time.h"
#include "archive/percent.h"
#include "archive/stored_name.h"

namespace quorvex {
namespace {

template <typename T>
int Ascending(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

template <typename T>
int Descending(T a, T b) {
  return Ascending(b, a);
}

// Invalid dates become -1, below every valid value, so they tie with each other and come last in
// the newest-first order.
int64_t DateKey(const TZipHeaderInfo& entry) {
  return DosDateTimeIsValid(entry.DosDateTime) ? static_cast<int64_t>(entry.DosDateTime) : -1;
}

// 50 bytes from 200 give 25. Entries that grew are capped at 100 and tie there.
int Rate(const TZipHeaderInfo& entry) {
  return RoundedPercent(entry.CompressedSize, entry.UncompressedSize);
}

}  // namespace

int TSortedZip::Compare(TZipSortMode mode, const TZipHeaderInfo& a, const TZipHeaderInfo& b) {
  switch (mode) {
    case TZipSortMode::ByName:
      return AsciiCompareIgnoreCase(a.StoredName(), b.StoredName());
    case TZipSortMode::ByFileName:
      return AsciiCompareIgnoreCase(a.FileName(), b.FileName());
    case TZipSortMode::ByDirectoryName:
      return AsciiCompareIgnoreCase(a.Directory(), b.Directory());
    case TZipSortMode::ByDate:
      // A valid DOS value orders as the moment it names.
      return Descending(DateKey(a), DateKey(b));
    case TZipSortMode::ByCompressedSize:
      return Descending(a.CompressedSize, b.CompressedSize);
    case TZipSortMode::ByUnCompressedSize:
      return Descending(a.UncompressedSize, b.UncompressedSize);
    case TZipSortMode::ByRate:
      return Descending(Rate(a), Rate(b));
    case TZipSortMode::ByNone:
      // Offsets count within a disk, so the disk number decides first.
      if (a.DiskNumberStart != b.DiskNumberStart) {
        return Ascending(a.DiskNumberStart, b.DiskNumberStart);
      }
      return Ascending(a.LocalHeaderOffset, b.LocalHeaderOffset);
  }
  return 0;
}

TSortedZip TSortedZip::ViewOf(const TSortedZip& source, TZipSortMode mode) {
  TSortedZip view(mode);
  view.items_.reserve(source.items_.size());
  for (const Item& item : source.items_) view.Insert(item);
  return view;
}

void TSortedZip::SetSortMode(TZipSortMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  // Stability keeps ties in their former order: sorting by name and then by size leaves equal
  // sizes in name order.
  std::stable_sort(items_.begin(), items_.end(),
                   [mode](const Item& a, const Item& b) { return Compare(mode, *a, *b) < 0; });
}

size_t TSortedZip::Add(const TZipHeaderInfo& entry) {
  return Insert(std::make_shared<TZipHeaderInfo>(entry));
}

size_t TSortedZip::Insert(Item item) {
  // A new entry goes after its equals, so duplicates stay in order of arrival: adding "a" to "A",
  // "b" by name gives index 1.
  const auto place =
      std::upper_bound(items_.begin(), items_.end(), item,
                       [this](const Item& a, const Item& b) { return Compare(mode_, *a, *b) < 0; });
  const auto inserted = items_.insert(place, std::move(item));
  return static_cast<size_t>(inserted - items_.begin());
}

void TSortedZip::Delete(size_t index) {
  assert(index < items_.size());
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

int TSortedZip::Find(const TZipHeaderInfo& key) const {
  const auto first = std::lower_bound(
      items_.begin(), items_.end(), key,
      [this](const Item& a, const TZipHeaderInfo& k) { return Compare(mode_, *a, k) < 0; });
  // The search gives the first entry not before the key, which may be a later one, hence the
  // equality test. Among equals the first is returned.
  if (first == items_.end() || Compare(mode_, **first, key) != 0) return -1;
  return static_cast<int>(first - items_.begin());
}

int TSortedZip::FindName(std::string_view stored_name) const {
  // The key carries nothing but its names; under ByDate, say, the search would compare a field
  // that was never filled in.
  assert(mode_ == TZipSortMode::ByName);
  TZipHeaderInfo key;
  StoredNameParts parts = SplitStoredName(stored_name);
  key.SetDirectory(parts.directory);
  key.SetFileName(parts.file_name);
  return Find(key);
}

}  // namespace quorvex
