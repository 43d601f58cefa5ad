#include "project/protected_pages.h"

#include "archive/ascii.h"
#include "archive/wildcard.h"

namespace quorvex {
namespace {

int IndexIgnoringCase(const LineList& lines, std::string_view line) {
  for (int i = 0; i < lines.Count(); ++i) {
    if (AsciiEqualIgnoreCase(lines[i], line)) return i;
  }
  return -1;
}

}  // namespace

bool WithinWebDirectory(std::string_view web_dir, std::string_view page) {
  return WildcardMatch(std::string(web_dir) + "*", page);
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
  for (int index; (index = IndexIgnoringCase(pages, page)) >= 0; ++removed) {
    pages.Delete(index);
    passwords.Delete(index);
  }
  return removed;
}

}  // namespace quorvex
