#include "app/ini_file.h"

#include <stdexcept>

#include "archive/ascii.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/staged_file.h"

namespace quorvex {
namespace {

constexpr mode_t kNewFileMode = 0600;

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The name of the section a line opens, or none.
std::optional<std::string_view> SectionName(std::string_view line) {
  const std::string_view text = Trimmed(line);
  if (text.empty() || text.front() != '[') return std::nullopt;
  const size_t close = text.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trimmed(text.substr(1, close - 1));
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyLine> ParseKeyLine(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return KeyLine{Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1))};
}

std::string ReadText(const std::string& path) {
  FileStream file(path, FileStream::Mode::kRead);
  std::string text(static_cast<size_t>(file.Size()), '\0');
  text.resize(file.Read(text.data(), text.size()));
  return text;
}

}  // namespace

IniFile::IniFile(std::string_view text) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.emplace_back(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
}

IniFile IniFile::Load(const std::string& path) {
  if (!StatPath(path)) return IniFile();
  return IniFile(ReadText(path));
}

std::optional<size_t> IniFile::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::optional<std::string_view> name = SectionName(lines_[i]);
    if (name && AsciiEqualIgnoreCase(*name, section)) return i;
  }
  return std::nullopt;
}

std::optional<size_t> IniFile::FindKey(size_t header, std::string_view key) const {
  for (size_t i = header + 1; i < lines_.size() && !SectionName(lines_[i]); ++i) {
    const std::optional<KeyLine> line = ParseKeyLine(lines_[i]);
    if (line && AsciiEqualIgnoreCase(line->key, key)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
  const std::optional<size_t> header = FindSection(section);
  if (!header) return std::nullopt;
  const std::optional<size_t> index = FindKey(*header, key);
  if (!index) return std::nullopt;
  return std::string(ParseKeyLine(lines_[*index])->value);
}

void IniFile::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  if (value.find_first_of("\r\n") != std::string_view::npos) {
    throw std::invalid_argument("An INI value cannot hold a line break");
  }
  std::string line = std::string(key) + "=" + std::string(value);
  std::optional<size_t> header = FindSection(section);
  if (!header) {
    if (!lines_.empty() && !Trimmed(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(std::move(line));
    return;
  }
  if (const std::optional<size_t> index = FindKey(*header, key)) {
    lines_[*index] = std::move(line);
    return;
  }
  // After the section's last line that is not blank.
  size_t last = *header;
  for (size_t i = *header + 1; i < lines_.size() && !SectionName(lines_[i]); ++i) {
    if (!Trimmed(lines_[i]).empty()) last = i;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last + 1), std::move(line));
}

std::string IniFile::Text() const {
  std::string text;
  for (const std::string& line : lines_) text += line + "\n";
  return text;
}

void IniFile::Save(const std::string& path) const {
  const std::string directory = DirectoryOf(path);
  if (!directory.empty()) MakeDirectories(directory);
  StagedFile file(path, kNewFileMode);
  const std::string text = Text();
  if (file.Stream().Write(text.data(), text.size()) != text.size()) {
    throw FileError("Cannot write " + path + ": No space left on device");
  }
  file.Commit();
}

}  // namespace quorvex
