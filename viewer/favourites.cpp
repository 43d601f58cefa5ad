/*
 * Keeps a site's favourite pages as a list in memory and as a file of tab-separated lines, and
 * turns the list into JSON. ReadFavourites passes what it finds through IsSitePath and
 * TidiedTitle. AddFavourite and WriteFavourites take their pages as given, so a caller has to
 * check the path and tidy the title first: a newline in either, or a tab in the path, would break
 * the line format.
 */
#include "viewer/favourites.h"

#include <algorithm>
#include <fstream>

#include "viewer/expiry_store.h"
#include "viewer/state_files.h"

namespace quorvex::viewer {
namespace {

constexpr std::string_view kSitePrefix = "/site/";
// A file larger than the most entries can fill is not read.
constexpr std::streamsize kMostFileBytes = kMostFavourites * (kMostPathBytes + kMostTitleBytes + 2);

void AppendJsonString(std::string& json, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  json += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
      json += "\\u00";
      json += kHex[byte >> 4];
      json += kHex[byte & 0x0F];
    } else {
      json += c;
    }
  }
  json += '"';
}

}  // namespace

bool IsSitePath(std::string_view path) {
  if (!path.starts_with(kSitePrefix) || path.size() > kMostPathBytes) return false;
  for (const char c : path) {
    // Bytes from 0x80 up are refused whether char is signed or not: as negative values by the
    // first test, as positive ones by the second.
    if (c <= ' ' || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\') return false;
  }
  // No segment may climb out of /site/, spelt plainly or percent-encoded.
  std::string lowered(path.substr(0, path.find_first_of("?#")));
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  // Encoded slashes and backslashes are refused too, since decoding them later would make
  // separators that the split below does not see.
  for (const std::string_view dot : {"%2e", "%2f", "%5c"}) {
    if (lowered.find(dot) != std::string::npos) return false;
  }
  const std::string_view rest = std::string_view(lowered).substr(kSitePrefix.size());
  size_t start = 0;
  // For "a/.." the segments are "a" and "..", with start going 0, 2, 5. The last segment has no
  // slash after it, so min() turns npos into the end of the text.
  while (start <= rest.size()) {
    const size_t end = std::min(rest.find('/', start), rest.size());
    const std::string_view segment = rest.substr(start, end - start);
    if (segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

std::string TidiedTitle(std::string_view title) {
  std::string tidy;
  for (const char c : title) {
    const auto byte = static_cast<unsigned char>(c);
    tidy += byte < 0x20 || byte == 0x7F ? ' ' : c;
  }
  if (tidy.size() <= kMostTitleBytes) return tidy;
  size_t cut = kMostTitleBytes;
  // Back to the start of a UTF-8 character: continuation bytes are 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(tidy[cut]) & 0xC0) == 0x80) --cut;
  // A character that straddles the limit is dropped whole: if it takes bytes 299 and 300, cut has
  // moved from 300 to 299.
  tidy.resize(cut);
  return tidy;
}

std::string FavouritesFile(const std::string& directory, const std::string& id) {
  return directory + "/favourites-" + StateFileName(id);
}

std::vector<Favourite> ReadFavourites(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<Favourite> favourites;
  std::string line;
  std::streamsize read = 0;
  while (favourites.size() < kMostFavourites && std::getline(in, line)) {
    // The 1 counts the newline that getline removes. Past 200 * (2048 + 300 + 2) = 470000 bytes
    // reading stops, and the pages found so far are kept.
    read += static_cast<std::streamsize>(line.size()) + 1;
    if (read > kMostFileBytes) break;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    Favourite page{line.substr(0, tab), TidiedTitle(std::string_view(line).substr(tab + 1))};
    if (!IsSitePath(page.path)) continue;
    if (std::any_of(favourites.begin(), favourites.end(),
                    [&](const Favourite& f) { return f.path == page.path; })) {
      continue;
    }
    favourites.push_back(std::move(page));
  }
  return favourites;
}

bool WriteFavourites(const std::string& file, const std::vector<Favourite>& favourites) {
  const size_t slash = file.rfind('/');
  // A slash at position 0 means the file is directly in the root directory, so there is nothing to
  // create.
  if (slash != std::string::npos && slash > 0 && !MakePrivateDirectories(file.substr(0, slash))) {
    return false;
  }
  std::string text;
  for (const Favourite& page : favourites) text += page.path + "\t" + page.title + "\n";
  return WriteAtomically(file, text);
}

FavouriteChange AddFavourite(std::vector<Favourite>& favourites, Favourite page) {
  for (Favourite& known : favourites) {
    if (known.path == page.path) {
      known.title = std::move(page.title);
      return FavouriteChange::kDone;
    }
  }
  // Tested after the search, so that a known page can still get a new title when the list is full.
  if (favourites.size() >= kMostFavourites) return FavouriteChange::kFull;
  favourites.push_back(std::move(page));
  return FavouriteChange::kDone;
}

void RemoveFavourite(std::vector<Favourite>& favourites, std::string_view path) {
  std::erase_if(favourites, [&](const Favourite& page) { return page.path == path; });
}

std::string FavouritesJson(const std::vector<Favourite>& favourites) {
  std::string json = "[";
  for (const Favourite& page : favourites) {
    // A length above 1 means that a page already follows the bracket.
    if (json.size() > 1) json += ',';
    json += "{\"path\":";
    AppendJsonString(json, page.path);
    json += ",\"title\":";
    AppendJsonString(json, page.title);
    json += '}';
  }
  return json + "]";
}

}  // namespace quorvex::viewer
