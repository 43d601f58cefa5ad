#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A site's favourite pages, kept per site ID in the viewer's state directory
// as the file favourites-<StateFileName(ID)>: one line per page, its path
// under /site/, a TAB and its title. The file is replaced atomically on every
// change and read defensively: lines that are not a page of the site are
// skipped, and at most kMostFavourites are taken.
namespace quorvex::viewer {

inline constexpr size_t kMostFavourites = 200;
// Titles are cut to this many bytes (at a character's start).
inline constexpr size_t kMostTitleBytes = 300;
inline constexpr size_t kMostPathBytes = 2048;

struct Favourite {
  std::string path;  // "/site/...", as the browser's address shows it
  std::string title;

  bool operator==(const Favourite&) const = default;
};

// True for the path of a page of the site: "/site/" followed by printable
// ASCII without blanks, quotes, "<", ">", "\" or a ".." segment, at most
// kMostPathBytes long.
bool IsSitePath(std::string_view path);

// `title` with control characters turned into blanks, cut to kMostTitleBytes.
std::string TidiedTitle(std::string_view title);

// The file of site `id`'s favourites in `directory`.
std::string FavouritesFile(const std::string& directory, const std::string& id);

// The favourites in `file`; none when it is absent or unreadable.
std::vector<Favourite> ReadFavourites(const std::string& file);

// Writes `favourites` to `file` through a temporary file renamed over it,
// creating its directory (mode 0700); false when it could not.
bool WriteFavourites(const std::string& file, const std::vector<Favourite>& favourites);

enum class FavouriteChange { kDone, kFull };

// Adds `page` at the end of `favourites`, or gives an entry of the same path
// the new title where it stands; kFull when kMostFavourites are there.
FavouriteChange AddFavourite(std::vector<Favourite>& favourites, Favourite page);

// Removes the entry of `path`, if any.
void RemoveFavourite(std::vector<Favourite>& favourites, std::string_view path);

// The list as JSON: [{"path":"...","title":"..."}, ...].
std::string FavouritesJson(const std::vector<Favourite>& favourites);

}  // namespace quorvex::viewer
