/*
 * Turns a compile's summary into the text its user reads: a line for each file written, with
 * label, path and rounded size, and a last line with the program's folder.
 */
#include "compiler/compile_report.h"

#include <array>
#include <cstdio>

#include "compiler/compiler.h"
#include "platform/file_system.h"

namespace quorvex {
namespace {

std::string FileLine(const char* what, const std::string& path, int64_t bytes) {
  return std::string(what) + ": " + path + " (" + FormatSize(bytes) + ")\r\n";
}

}  // namespace

std::string FormatSize(int64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " B";
  constexpr std::array<const char*, 3> kUnits = {"kB", "MB", "GB"};
  double value = static_cast<double>(bytes);
  std::array<char, 32> text{};
  // Each pass moves one unit up, and the bound is the point where one decimal would round to
  // 1000.0. 1,500,000 B gives 1500.0, too large for kB, then 1.5 and "1.5 MB". GB takes whatever
  // is left.
  for (size_t i = 0; i < kUnits.size(); ++i) {
    value /= 1000;
    // 999,950 B is "1.0 MB", not "1000.0 kB".
    if (value < 999.95 || i + 1 == kUnits.size()) {
      std::snprintf(text.data(), text.size(), "%.1f %s", value, kUnits[i]);
      break;
    }
  }
  return text.data();
}

std::string WrittenFilesText(const CompileSummary& summary) {
  std::string text = FileLine("Program", summary.output_path, summary.bytes);
  if (!summary.data_path.empty())
    text += FileLine("Data file", summary.data_path, summary.data_bytes);
  if (!summary.package_path.empty()) {
    text += FileLine("Installation package", summary.package_path, summary.package_bytes);
  }
  if (!summary.package_data_path.empty()) {
    text += FileLine("Installation data", summary.package_data_path, summary.package_data_bytes);
  }
  const std::string folder = DirectoryOf(summary.output_path);
  text += "Folder: " + (folder.empty() ? std::string(".") : folder) + "\r\n";
  return text;
}

}  // namespace quorvex
