#include "app/placement_file.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <string_view>

#include "app/ini_file.h"
#include "app/program_files.h"
#include "platform/file_system.h"

namespace quorvex {
namespace {

constexpr char kFileName[] = "quorvex.INI";

bool IsSpaceOrControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7F;
}

std::optional<int> ParseInteger(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<PlacementQuad> ParseQuad(std::string_view text) {
  PlacementQuad quad{};
  for (size_t i = 0; i < quad.size(); ++i) {
    const size_t comma = i + 1 < quad.size() ? text.find(',') : text.size();
    if (comma == std::string_view::npos) return std::nullopt;
    const std::optional<int> value = ParseInteger(text.substr(0, comma));
    if (!value) return std::nullopt;
    quad[i] = *value;
    text = text.substr(std::min(comma + 1, text.size()));
  }
  return quad;
}

std::string QuadText(const PlacementQuad& quad) {
  return std::to_string(quad[0]) + "," + std::to_string(quad[1]) + "," + std::to_string(quad[2]) +
         "," + std::to_string(quad[3]);
}

}  // namespace

std::string DefaultPlacementFilePath() { return UserConfigDirectory() + kFileName; }

std::string TrimmedCaption(std::string_view text) {
  while (!text.empty() && IsSpaceOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpaceOrControl(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::optional<StoredPlacement> ReadPlacementFile(const std::string& path) {
  if (!FileExists(path)) return std::nullopt;
  IniFile file;
  try {
    file = IniFile::Load(path);
  } catch (const std::exception&) {
    return std::nullopt;  // unreadable: restores nothing
  }
  auto value = [&](const char* key) { return file.Value(kPlacementSection, key); };
  auto integer = [&](const char* key) -> std::optional<int> {
    const std::optional<std::string> text = value(key);
    return text ? ParseInteger(*text) : std::nullopt;
  };
  auto quad = [&](const char* key) -> std::optional<PlacementQuad> {
    const std::optional<std::string> text = value(key);
    return text ? ParseQuad(*text) : std::nullopt;
  };

  StoredPlacement stored;
  stored.form_version = integer(kFormVersionKey).value_or(0);
  stored.flags = integer(kFlagsKey);
  stored.show_cmd = integer(kShowCmdKey);
  stored.pixels_per_inch = integer(kPixelsPerInchKey);
  stored.min_max_pos = quad(kMinMaxPosKey);
  stored.norm_pos = quad(kNormPosKey);
  if (const std::optional<std::string> caption = value(kActionCaptionKey)) {
    stored.action_caption = TrimmedCaption(*caption);
  }
  return stored;
}

void WritePlacementFile(const std::string& path, const WindowPlacement& placement,
                        const std::string& last_project) {
  IniFile file = IniFile::Load(path);
  std::string caption = TrimmedCaption(last_project);
  if (caption.find_first_of("\r\n") != std::string::npos) caption.clear();
  file.SetValue(kPlacementSection, kActionCaptionKey, caption);
  file.SetValue(kPlacementSection, kFormVersionKey, "0");
  file.SetValue(kPlacementSection, kFlagsKey, std::to_string(placement.flags));
  file.SetValue(kPlacementSection, kShowCmdKey, std::to_string(placement.show_cmd));
  file.SetValue(kPlacementSection, kPixelsPerInchKey, std::to_string(placement.pixels_per_inch));
  file.SetValue(kPlacementSection, kMinMaxPosKey, QuadText(placement.min_max_pos));
  file.SetValue(kPlacementSection, kNormPosKey, QuadText(placement.norm_pos));
  file.SetValue(kPlacementSection, kVisibleKey, placement.visible ? "1" : "0");
  file.Save(path);
}

}  // namespace quorvex
