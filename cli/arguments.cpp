/*
 * Splits a command's words into operands and options in one pass from left to right, checking each
 * option against the list the command accepts. The first word that doesn't fit ends the parse with
 * an exception, so a caller gets a complete result or none. Lookups afterwards read only the
 * stored map, where a flag is a key with an empty value.
 */
#include "cli/arguments.h"

#include <algorithm>

namespace quorvex {
namespace {

// The result points into `accepted`, so it is valid only while the caller's array is.
const OptionSpec* FindOption(std::span<const OptionSpec> accepted, std::string_view name) {
  const auto found = std::find_if(accepted.begin(), accepted.end(),
                                  [&](const OptionSpec& option) { return option.name == name; });
  return found == accepted.end() ? nullptr : &*found;
}

}  // namespace

Arguments Arguments::Parse(std::span<const std::string> words,
                           std::span<const OptionSpec> accepted) {
  Arguments result;
  bool options_ended = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (options_ended || word == "-" || !word.starts_with("-")) {
      result.operands_.push_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    std::string name;
    std::optional<std::string> value;
    if (word == "-h") {
      name = "help";
    } else if (word.starts_with("--")) {
      const size_t equals = word.find('=');
      // For "--level=9" `equals` is 7, so the name is the 5 characters from index 2.
      name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      if (equals != std::string::npos) value = word.substr(equals + 1);
    }
    const OptionSpec* option = FindOption(accepted, name);
    // A single-dash word such as "-x" arrives here with an empty name and is refused.
    if (name.empty() || option == nullptr) {
      // Not the value: it may be a password typed where none belongs.
      throw UsageError("unknown option '" + (name.empty() ? word : "--" + name) + "'");
    }
    if (option->takes_value && !value) {
      if (i + 1 == words.size()) throw UsageError("option '--" + name + "' needs a value");
      // The next word is taken whatever it looks like, even "--", and the loop then skips it.
      value = words[++i];
    } else if (!option->takes_value && value) {
      throw UsageError("option '--" + name + "' takes no value");
    }
    result.options_[name] = value.value_or("");
  }
  return result;
}

std::optional<std::string> Arguments::Value(std::string_view name) const {
  const auto found = options_.find(name);
  if (found == options_.end()) return std::nullopt;
  return found->second;
}

}  // namespace quorvex
