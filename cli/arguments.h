#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// A command line that does not fit its command; quorvexc then exits with
// kExitUsage. The message is one line without the program name.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An option a command accepts, named without its leading "--".
struct OptionSpec {
  std::string_view name;
  bool takes_value = false;  // "--name VALUE" or "--name=VALUE"
};

// The words of a command line, split into operands and options.
class Arguments {
 public:
  // Options may stand anywhere among the operands; "--" ends them, and "-"
  // alone is an operand. "-h" stands for "--help" where that is accepted. A
  // repeated option keeps its last value. Throws UsageError for an option
  // not in `accepted`, a missing value, or a value given to a flag.
  static Arguments Parse(std::span<const std::string> words, std::span<const OptionSpec> accepted);

  const std::vector<std::string>& Operands() const { return operands_; }
  bool Has(std::string_view name) const { return options_.contains(name); }
  // The value of an option that was given; none otherwise (and "" for a flag).
  std::optional<std::string> Value(std::string_view name) const;

 private:
  std::vector<std::string> operands_;
  std::map<std::string, std::string, std::less<>> options_;
};

}  // namespace quorvex
