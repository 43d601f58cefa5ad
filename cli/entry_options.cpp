#include "cli/pack_level.h"

#include <charconv>

#include "cli/arguments.h"

namespace quorvex {
namespace {

constexpr int kDefaultLevel = 9;

}  // namespace

int PackLevelOf(const std::optional<std::string>& value) {
  if (!value) return kDefaultLevel;
  int level = -1;
  const char* end = value->data() + value->size();
  const auto [rest, error] = std::from_chars(value->data(), end, level);
  if (error != std::errc() || rest != end || level < 0 || level > 9) {
    throw UsageError("--level takes a whole number from 0 to 9, not '" + *value + "'");
  }
  return level;
}

}  // namespace quorvex
