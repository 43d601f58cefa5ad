#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// An ordered list of text lines with no meaning attached: never sorted, keeps
// duplicates and empty lines where they were put. Indexes run from 0 to
// Count() - 1; an index outside that range is a caller error.
class LineList {
 public:
  using const_iterator = std::vector<std::string>::const_iterator;

  LineList() = default;

  int Count() const { return static_cast<int>(lines_.size()); }
  bool Empty() const { return lines_.empty(); }

  const std::string& operator[](int index) const;
  void Set(int index, std::string line);

  void Add(std::string line);
  // REQUIRES: 0 <= index <= Count(); the line then sits at `index`.
  void Insert(int index, std::string line);
  void Delete(int index);
  void Clear() { lines_.clear(); }

  // Index of the first line equal to `line` (exact bytes, case counts), or -1.
  int IndexOf(std::string_view line) const;

  const_iterator begin() const { return lines_.begin(); }
  const_iterator end() const { return lines_.end(); }

  // The stored form (see text_lines.h); SetText replaces the whole list.
  std::string Text() const;
  void SetText(std::string_view bytes);

  bool operator==(const LineList&) const = default;

 private:
  std::vector<std::string> lines_;
};

}  // namespace quorvex
