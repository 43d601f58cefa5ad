/*
 * Wraps a vector of strings whose indexes are checked by assert alone, so a build with NDEBUG does
 * not check them. Text and SetText leave the stored form to SerializeLines and ParseLines.
 */
#include "project/line_list.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "project/text_lines.h"

namespace quorvex {

const std::string& LineList::operator[](int index) const {
  assert(index >= 0 && index < Count());
  return lines_[index];
}

void LineList::Set(int index, std::string line) {
  assert(index >= 0 && index < Count());
  lines_[index] = std::move(line);
}

void LineList::Add(std::string line) { lines_.push_back(std::move(line)); }

void LineList::Insert(int index, std::string line) {
  assert(index >= 0 && index <= Count());
  lines_.insert(lines_.begin() + index, std::move(line));
}

void LineList::Delete(int index) {
  assert(index >= 0 && index < Count());
  lines_.erase(lines_.begin() + index);
}

int LineList::IndexOf(std::string_view line) const {
  const auto found = std::find(lines_.begin(), lines_.end(), line);
  return found == lines_.end() ? -1 : static_cast<int>(found - lines_.begin());
}

std::string LineList::Text() const { return SerializeLines(lines_); }

void LineList::SetText(std::string_view bytes) { lines_ = ParseLines(bytes); }

}  // namespace quorvex
