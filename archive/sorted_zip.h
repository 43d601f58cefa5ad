#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "archive/zip_header_info.h"

namespace quorvex {

enum class TZipSortMode {
  ByName,              // directory part plus file name part, ignoring letter case
  ByFileName,          // file name part, ignoring letter case
  ByDirectoryName,     // directory part, ignoring letter case
  ByDate,              // newer first; a date that does not convert is the earliest
  ByCompressedSize,    // larger first
  ByUnCompressedSize,  // larger first
  ByRate,              // compressed size as a percentage of the uncompressed, higher first
  ByNone,              // physical order: disk number start, then local header offset
};

// A list of entries kept in the order of its sort mode: new entries go to
// their sorted place (after entries that compare equal), and lookup is a
// binary search with the same comparison. A view made by ViewOf shares its
// entries with the list it was made from: changing an entry through one is
// seen through the other. Not thread-safe.
class TSortedZip {
 public:
  explicit TSortedZip(TZipSortMode mode = TZipSortMode::ByNone) : mode_(mode) {}

  // A second list over the entries of `source`, in the order of `mode`.
  static TSortedZip ViewOf(const TSortedZip& source, TZipSortMode mode);

  TZipSortMode SortMode() const { return mode_; }
  // Reorders the list for a new mode.
  void SetSortMode(TZipSortMode mode);

  size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  // REQUIRES: index < Count().
  TZipHeaderInfo& operator[](size_t index) { return *items_[index]; }
  const TZipHeaderInfo& operator[](size_t index) const { return *items_[index]; }

  // Inserts a copy of `entry` at its sorted place and returns its index.
  size_t Add(const TZipHeaderInfo& entry);
  // REQUIRES: index < Count().
  void Delete(size_t index);
  void Clear() { items_.clear(); }

  // Index of the first entry that compares equal to `key` in this list's
  // mode, or -1.
  int Find(const TZipHeaderInfo& key) const;
  // For ByName lists: index of the first entry whose stored name equals
  // `stored_name` (backslash separators) without regard to case, or -1.
  int FindName(std::string_view stored_name) const;

  // Negative, zero or positive as `a` orders before, with or after `b`.
  static int Compare(TZipSortMode mode, const TZipHeaderInfo& a, const TZipHeaderInfo& b);

 private:
  using Item = std::shared_ptr<TZipHeaderInfo>;

  size_t Insert(Item item);

  TZipSortMode mode_;
  std::vector<Item> items_;
};

}  // namespace quorvex
