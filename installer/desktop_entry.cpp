/*
 * Builds the text and the file name of a launcher from strings the caller gives; nothing here
 * touches the disk. The title and the icon go through StringValue alone. The two commands go
 * through ExecArgument, which quotes them and then ends in StringValue too, so a line break in a
 * value cannot start a new key.
 */
#include "installer/desktop_entry.h"

#include <cctype>
#include <string_view>

namespace quorvex::setup {
namespace {

constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

// A string value of a desktop entry: backslash and line breaks escaped.
std::string StringValue(const std::string& text) {
  std::string value;
  for (const char c : text) {
    if (c == '\\') {
      value += "\\\\";
    } else if (c == '\n') {
      value += "\\n";
    } else if (c == '\r') {
      value += "\\r";
    } else if (c == '\t') {
      value += "\\t";
    } else {
      value += c;
    }
  }
  return value;
}

}  // namespace

// Two layers of escaping, in this order: the command line's own, then that of the string value,
// which doubles the backslashes the first one added. A path /opt/a$b is quoted and becomes
// "/opt/a\$b", and the file holds "/opt/a\\$b".
std::string ExecArgument(const std::string& path) {
  std::string argument;
  const bool quoted = path.find_first_of(kReserved) != std::string::npos;
  for (const char c : path) {
    // A single "%" would start a field code in Exec, quoted or not, so it is doubled even in a
    // path that needs no quotes.
    if (c == '%') {
      argument += "%%";
    } else if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) {
      argument += '\\';
      argument += c;
    } else {
      argument += c;
    }
  }
  return StringValue(quoted ? "\"" + argument + "\"" : argument);
}

std::string DesktopEntry(const std::string& title, const std::string& program,
                         const std::string& icon, const std::string& uninstaller) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" +
         StringValue(title) + "\nExec=" + ExecArgument(program) + "\nIcon=" + StringValue(icon) +
         "\n"
         "Terminal=false\n"
         "Categories=Utility;\n"
         "Actions=uninstall;\n"
         "\n"
         "[Desktop Action uninstall]\n"
         "Name=Uninstall\n"
         "Exec=" +
         ExecArgument(uninstaller) + "\n";
}

std::string LauncherFileName(const std::string& folder_name) {
  std::string name;
  for (const char c : folder_name) {
    // The cast matters: isalnum is undefined for a negative char. "My App 2" gives
    // "My-App-2.desktop".
    name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '-';
  }
  return name + ".desktop";
}

}  // namespace quorvex::setup
