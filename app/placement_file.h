#pragma once

#include <array>
#include <optional>
#include <string>

namespace quorvex {

// The placement file keeps the main window's placement and the project that
// was open at the last exit, in the section "TMainForm" of an INI file.
inline constexpr char kPlacementSection[] = "TMainForm";
inline constexpr char kActionCaptionKey[] = "ActionLbl_Caption";
inline constexpr char kFormVersionKey[] = "FormVersion";
inline constexpr char kFlagsKey[] = "Flags";
inline constexpr char kShowCmdKey[] = "ShowCmd";
inline constexpr char kPixelsPerInchKey[] = "PixelsPerInch";
inline constexpr char kMinMaxPosKey[] = "MinMaxPos";
inline constexpr char kNormPosKey[] = "NormPos";
inline constexpr char kVisibleKey[] = "Visible";

// Four integers: for NormPos the normal rectangle's left, top, right and
// bottom; for MinMaxPos the minimized position's x and y, then the maximized
// position's x and y. Stored joined by ",".
using PlacementQuad = std::array<int, 4>;

// The window's placement as the front end reports it at close.
struct WindowPlacement {
  int flags = 0;
  int show_cmd = 0;
  int pixels_per_inch = 0;
  PlacementQuad min_max_pos{};
  PlacementQuad norm_pos{};
  bool visible = true;
};

// What a placement file holds; a key that is missing or does not hold a value
// of its form is none. Visible is never read back.
struct StoredPlacement {
  int form_version = 0;  // a missing key reads 0
  std::optional<int> flags;
  std::optional<int> show_cmd;
  std::optional<int> pixels_per_inch;
  std::optional<PlacementQuad> min_max_pos;
  std::optional<PlacementQuad> norm_pos;
  // Trimmed of leading and trailing spaces and control characters.
  std::optional<std::string> action_caption;
};

// $XDG_CONFIG_HOME/quorvex/quorvex.INI, or ~/.config/quorvex/quorvex.INI when
// XDG_CONFIG_HOME is unset or not an absolute path.
std::string DefaultPlacementFilePath();

// `text` without leading and trailing spaces and control characters.
std::string TrimmedCaption(std::string_view text);

// The placement stored at `path`; none when the file is missing or cannot be
// read.
std::optional<StoredPlacement> ReadPlacementFile(const std::string& path);

// Writes FormVersion 0, the placement keys and ActionLbl_Caption =
// `last_project` (trimmed) into the file at `path`, keeping its other
// sections and keys. A project path that holds a line break cannot be stored
// and is written as none (empty). Throws FileError when the file exists but
// cannot be read, or cannot be written.
void WritePlacementFile(const std::string& path, const WindowPlacement& placement,
                        const std::string& last_project);

}  // namespace quorvex
