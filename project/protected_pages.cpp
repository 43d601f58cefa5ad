/*
 * Checks that a page resolves to a place beneath the web directory, and keeps the page and
 * password lists in step. PageInWebDirectory yields the spelling to list; ProtectPage and
 * UnprotectPage do not call it and compare only the text they are given. Both change the two lists
 * at the same index.
 */
#include "project/protected_pages.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "archive/ascii.h"

namespace quorvex {
namespace {

int IndexIgnoringCase(const LineList& lines, std::string_view line) {
  for (int i = 0; i < lines.Count(); ++i) {
    if (AsciiEqualIgnoreCase(lines[i], line)) return i;
  }
  return -1;
}

}  // namespace

std::optional<std::string> PageInWebDirectory(std::string_view web_dir, std::string_view page) {
  namespace fs = std::filesystem;
  if (web_dir.empty()) return std::string(page);
  std::error_code error;
  const fs::path directory = fs::canonical(fs::path(web_dir), error);
  if (error || !fs::is_directory(directory, error)) return std::nullopt;
  // weakly_canonical resolves the part of the path that exists and normalises the rest, so a page
  // not yet created gets through.
  const fs::path resolved = fs::weakly_canonical(fs::path(page), error);
  if (error || !resolved.has_filename() || fs::is_directory(resolved, error)) return std::nullopt;

  // Inside: the directory's parts are the first parts of the page's, and at
  // least one part follows them.
  auto [in_directory, in_page] =
      std::mismatch(directory.begin(), directory.end(), resolved.begin(), resolved.end());
  // Whole parts are compared: under /a/site, the page /a/site/x/y.html leaves x and y.html, while
  // /a/site2/y.html already differs at site2.
  if (in_directory != directory.end() || in_page == resolved.end()) return std::nullopt;
  fs::path relative;
  for (; in_page != resolved.end(); ++in_page) relative /= *in_page;

  // Keeps the directory's given spelling: with /a/site linked to /b/real, /b/real/x.html is listed
  // as /a/site/x.html.
  std::string listed(web_dir);
  if (!listed.ends_with('/')) listed += '/';
  return listed + relative.generic_string();
}

std::string NotWithinWebDirectoryMessage(std::string_view page, std::string_view web_dir) {
  return std::string(page) + " is not within your stated Web Directory : " + std::string(web_dir);
}

void ProtectPage(LineList& pages, LineList& passwords, std::string_view page,
                 std::string_view password) {
  const int index = IndexIgnoringCase(pages, page);
  if (index < 0) {
    pages.Add(std::string(page));
    passwords.Add(std::string(password));
  } else {
    passwords.Set(index, std::string(password));
  }
}

int UnprotectPage(LineList& pages, LineList& passwords, std::string_view page) {
  int removed = 0;
  // Searches from the start after each deletion, because the later lines have moved up by one.
  for (int index; (index = IndexIgnoringCase(pages, page)) >= 0; ++removed) {
    pages.Delete(index);
    passwords.Delete(index);
  }
  return removed;
}

}  // namespace quorvex
