/*
 * Turns the values of --level and --encryption into settings for the zip writer, refusing bad ones
 * with a UsageError.
 */
#include "cli/entry_options.h"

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
  // The number must fill the whole value: 5x is refused although 5 was read.
  if (error != std::errc() || rest != end || level < 0 || level > 9) {
    throw UsageError("--level takes a whole number from 0 to 9, not '" + *value + "'");
  }
  return level;
}

EntryCipher EntryCipherOf(const std::optional<std::string>& value, bool has_password) {
  if (!value) return EntryCipher::kAes256;
  // Comes before the look at the value, so even aes256 is refused without a password.
  if (!has_password) throw UsageError("--encryption needs --password-file");
  if (*value == "aes256") return EntryCipher::kAes256;
  if (*value == "zipcrypto") return EntryCipher::kTraditional;
  throw UsageError("--encryption takes aes256 or zipcrypto, not '" + *value + "'");
}

}  // namespace quorvex
