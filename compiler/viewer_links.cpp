/*
 * Turns the project's link lines into the buttons the viewer receives and writes them as numbered
 * settings. ViewerLinks parses each line and gives its target to ViewerTarget, which either keeps
 * an outside address after CheckAddress or reduces a local path with RelativeTarget and looks it
 * up in `site_files`. A half-filled line or a refused target throws LinkButtonError, so no partial
 * list is returned.
 */
#include "compiler/viewer_links.h"

#include <algorithm>

#include "archive/site_keys.h"
#include "archive/stored_name.h"
#include "compiler/site_paths.h"

namespace quorvex {
namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string Named(const LinkButton& button) {
  return "The link button " + Quoted(button.caption) + " links to " + Quoted(button.target);
}

bool HoldsBlankOrControl(std::string_view text) {
  // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would be negative
  // there and count as blanks.
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
}

// Checks an address that opens outside the site.
void CheckAddress(const LinkButton& button, std::string_view scheme) {
  const std::string_view rest = std::string_view(button.target).substr(scheme.size() + 1);
  const bool complete = scheme == "mailto"
                            ? !rest.empty()
                            : rest.size() > 2 && rest.starts_with("//") && rest[2] != '/';
  if (!complete) throw LinkButtonError(Named(button) + ", which is not a complete address.");
  if (HoldsBlankOrControl(button.target)) {
    throw LinkButtonError(Named(button) +
                          ", which holds blanks or control characters; write them as %20 "
                          "and the like.");
  }
}

// The path of a local target relative to the web directory, "/" separators,
// "." and ".." taken away; "" when it leads out of the web directory.
std::string RelativeTarget(std::string_view web_dir, std::string_view target) {
  if (target.starts_with('/')) {
    if (!LiesInWebDirectory(web_dir, target)) return "";
    target.remove_prefix(WithTrailingSeparator(web_dir).size());
  }
  // "a/./b/../c.htm" goes through [a], [a, b] and [a] and ends as "a/c.htm". A ".." with nothing
  // left to take away gives up at once, even if later parts would lead back in.
  std::vector<std::string_view> parts;
  while (!target.empty()) {
    const size_t slash = target.find('/');
    const std::string_view part = target.substr(0, slash);
    target = slash == std::string_view::npos ? "" : target.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return "";
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string relative;
  for (const std::string_view part : parts) {
    if (!relative.empty()) relative += '/';
    relative += part;
  }
  return relative;
}

// The target as the viewer receives it.
std::string ViewerTarget(const LinkButton& button, std::string_view web_dir,
                         const std::vector<std::string>& site_files) {
  const std::string scheme = SchemeOf(button.target);
  if (OpensOutsideTheSite(button.target)) {
    CheckAddress(button, scheme);
    return button.target;
  }
  if (!scheme.empty()) {
    throw LinkButtonError(Named(button) +
                          ": only http, https and mailto addresses and the site's own files "
                          "can be linked.");
  }
  const std::string relative = RelativeTarget(web_dir, button.target);
  // Built from the web directory's own text, as the paths in `site_files` must be, since the
  // search compares whole strings, letter case included.
  const std::string file = WithTrailingSeparator(web_dir) + relative;
  if (relative.empty() ||
      std::find(site_files.begin(), site_files.end(), file) == site_files.end()) {
    throw LinkButtonError(Named(button) + ", which is not a file of the site in " +
                          WithTrailingSeparator(web_dir) + ".");
  }
  return StoredFormOfPath(relative);
}

}  // namespace

std::vector<LinkButton> ViewerLinks(const LineList& links, std::string_view web_dir,
                                    const std::vector<std::string>& site_files) {
  std::vector<LinkButton> buttons;
  // Lines past the limit are not read, and blank lines within it count towards it.
  const int lines = std::min(links.Count(), static_cast<int>(kMostLinkButtons));
  for (int i = 0; i < lines; ++i) {
    const LinkButton button = ParseLinkLine(links[i]);
    if (button.caption.empty() && button.target.empty()) continue;
    if (button.caption.empty()) {
      throw LinkButtonError("The link button that links to " + Quoted(button.target) +
                            " has no caption.");
    }
    if (button.target.empty()) {
      throw LinkButtonError("The link button " + Quoted(button.caption) + " has no link.");
    }
    buttons.push_back({button.caption, ViewerTarget(button, web_dir, site_files)});
  }
  return buttons;
}

void AddLinkSettings(SettingsList& settings, const std::vector<LinkButton>& buttons) {
  for (size_t i = 0; i < buttons.size(); ++i) {
    settings.SetValue(LinkKey(i + 1), LinkLine(buttons[i]));
  }
}

}  // namespace quorvex
