#pragma once

#include <optional>
#include <string>

#include "archive/zip_writer.h"

namespace quorvex {

// The settings of the entries a command writes.

// The deflate level of "--level N": a whole number from 0 (store) to 9, or 9,
// the level at which the program writes its own archives, when not given.
// Throws UsageError for anything else.
int PackLevelOf(const std::optional<std::string>& value);

// The cipher of "--encryption CIPHER": aes256 (the default) or zipcrypto.
// Throws UsageError for another value, and for the option without a password
// to encrypt with.
EntryCipher EntryCipherOf(const std::optional<std::string>& value, bool has_password);

}  // namespace quorvex
