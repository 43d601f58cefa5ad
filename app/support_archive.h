#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/message_box.h"

namespace quorvex {

// The support archive of a program: the program's path with its extension
// replaced by ".dll" (appended when the file name has no extension, as on
// Linux).
std::string SupportArchivePath(const std::string& program_path);

// Names of the support files in WorkDir after a successful load.
inline constexpr char kDefaultAnimationName[] = "default.avi";
inline constexpr char kViewerStubName[] = "[@@]header";
inline constexpr char kDefaultLicenceName[] = "defaultlic";

// The page pictures the support archive holds, in load order.
enum class PagePicture { kProject, kPrefs, kPass, kAddPass };

// What loading the support archive needs from a front end.
class SupportPort {
 public:
  virtual ~SupportPort() = default;
  virtual MessageAnswer Ask(MessageKind kind, std::string_view caption, std::string_view text,
                            MessageButtons buttons) = 0;
  // Takes a page picture's BMP bytes; throws when they are not a picture it
  // can load.
  virtual void LoadPagePicture(PagePicture page, const std::string& bmp_bytes) = 0;
  // Points the animation preview at a file (stopped); throws when it cannot be
  // played.
  virtual void PointPreviewAt(const std::string& path) = 0;
  // Disables the compile command for the rest of the run.
  virtual void DisableCompile() = 0;
};

// A support archive that exists but lacks one of its entries, or holds one
// that cannot be read back intact (bad CRC, encrypted, unknown method).
class SupportArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Loads the support archive into work_dir (ending in "/") as the start-up
// does: returns false, after the "Unable to compile as ... is missing "
// message and DisableCompile, when the archive does not exist; throws the
// reader's (or the port's) error when a later step fails.
//
// Every one of the nine entries must be present and intact: a missing or
// unreadable one raises SupportArchiveError naming it, and nothing of the
// archive reaches the port or work_dir when an entry is missing. The support
// signature set stays installed afterwards: every archive operation installs
// the set of its own file before it names the file.
bool LoadSupportArchive(const std::string& archive_path, const std::string& work_dir,
                        SupportPort& port);

}  // namespace quorvex
