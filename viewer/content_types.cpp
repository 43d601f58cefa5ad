/*
 * Picks a media type by comparing the text after a file name's last dot with a fixed table, and
 * falls back to a generic binary type. The result views a string literal, so it stays valid for
 * the whole run.
 */
#include "viewer/content_types.h"

#include <utility>

#include "archive/ascii.h"

namespace quorvex::viewer {

std::string_view ContentTypeFor(std::string_view stored_name) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"htm", "text/html"},       {"html", "text/html"},
      {"shtml", "text/html"},     {"xhtml", "application/xhtml+xml"},
      {"css", "text/css"},        {"js", "text/javascript"},
      {"mjs", "text/javascript"}, {"json", "application/json"},
      {"xml", "application/xml"}, {"txt", "text/plain"},
      {"csv", "text/csv"},        {"png", "image/png"},
      {"gif", "image/gif"},       {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},     {"jpe", "image/jpeg"},
      {"bmp", "image/bmp"},       {"ico", "image/x-icon"},
      {"svg", "image/svg+xml"},   {"webp", "image/webp"},
      {"avif", "image/avif"},     {"tif", "image/tiff"},
      {"tiff", "image/tiff"},     {"woff", "font/woff"},
      {"woff2", "font/woff2"},    {"ttf", "font/ttf"},
      {"otf", "font/otf"},        {"pdf", "application/pdf"},
      {"zip", "application/zip"}, {"wasm", "application/wasm"},
      {"mp3", "audio/mpeg"},      {"wav", "audio/wav"},
      {"ogg", "audio/ogg"},       {"mid", "audio/midi"},
      {"midi", "audio/midi"},     {"mp4", "video/mp4"},
      {"webm", "video/webm"},     {"avi", "video/x-msvideo"},
  };
  // Directories are cut off first, so that a dot in one is not taken for an extension:
  // "v1.2/readme" leaves "readme", which has none. Both slash and backslash count as separators.
  const size_t separator = stored_name.find_last_of("/\\");
  const std::string_view file =
      separator == std::string_view::npos ? stored_name : stored_name.substr(separator + 1);
  // The last dot decides: "a.tar.zip" gives "zip", and ".css" gives "css". A name ending in a dot
  // gives an empty extension, which matches no row.
  const size_t dot = file.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string_view extension = file.substr(dot + 1);
    for (const auto& [known, type] : kTypes) {
      if (AsciiEqualIgnoreCase(extension, known)) return type;
    }
  }
  return "application/octet-stream";
}

}  // namespace quorvex::viewer
