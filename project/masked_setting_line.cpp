/*
 * Cuts the line at its first "=" and compares just the text before it, so a password that itself
 * holds an "=" is still masked whole.
 */
#include "project/masked_setting_line.h"

#include "archive/ascii.h"
#include "project/setting_keys.h"

namespace quorvex {

std::string MaskedSettingLine(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::string(line);
  const std::string_view name = line.substr(0, equals);
  if (AsciiEqualIgnoreCase(name, kWebPassword) || AsciiEqualIgnoreCase(name, kInstPasswordStr))
    return std::string(name) + "=***";
  return std::string(line);
}

}  // namespace quorvex
