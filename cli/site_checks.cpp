/*
 * Asks the disk about paths and answers with a ready sentence or nothing. StartPageProblem builds
 * on the other two checks and goes from the page to the directory to their relation, so the
 * message names the first thing that is wrong. Since stat follows links, a link to a directory or
 * file passes as its target.
 */
#include "cli/site_checks.h"

#include <sys/stat.h>

#include "platform/containment.h"
#include "platform/file_system.h"

namespace quorvex {

std::optional<std::string> WebDirectoryProblem(const std::string& web_dir) {
  struct stat status {};
  if (stat(web_dir.c_str(), &status) != 0) {
    return "The web directory " + web_dir + " does not exist";
  }
  if (!S_ISDIR(status.st_mode)) return "The web directory " + web_dir + " is not a directory";
  return std::nullopt;
}

std::optional<std::string> StartPageProblem(const std::string& web_dir, const std::string& page) {
  if (const auto problem = ExistingFileProblem("The start page", page)) return problem;
  if (web_dir.empty()) return std::nullopt;
  if (const auto problem = WebDirectoryProblem(web_dir)) return problem;
  const std::optional<std::string> real_page = RealPath(page);
  if (!real_page) return "The start page " + page + " cannot be resolved";
  if (LiesInside(*real_page, web_dir)) return std::nullopt;
  std::string message = "The start page " + page;
  // The resolved path is added where it differs, to show a reader why a page whose text looks
  // right lies elsewhere.
  if (*real_page != page) message += " (" + *real_page + ")";
  return message + " is not inside the web directory " + web_dir;
}

std::optional<std::string> ExistingFileProblem(const std::string& what, const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return what + " " + path + " does not exist";
  if (!S_ISREG(status.st_mode)) return what + " " + path + " is not a file";
  return std::nullopt;
}

}  // namespace quorvex
