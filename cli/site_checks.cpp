#include "cli/site_checks.h"

#include <sys/stat.h>

#include <filesystem>

#include "platform/file_system.h"

namespace quorvex {
namespace {

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the folder `directory` is `real_path`'s folder or one of the
// folders above it.
bool Contains(const struct stat& directory, const std::filesystem::path& real_path) {
  for (std::filesystem::path folder = real_path.parent_path();; folder = folder.parent_path()) {
    struct stat status {};
    if (stat(folder.c_str(), &status) == 0 && SameInode(status, directory)) return true;
    if (folder == folder.root_path() || folder.empty()) return false;
  }
}

}  // namespace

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
  struct stat directory {};
  const std::optional<std::string> real_page = RealPath(page);
  if (stat(web_dir.c_str(), &directory) != 0 || !real_page) {
    return "The start page " + page + " cannot be resolved";
  }
  if (Contains(directory, *real_page)) return std::nullopt;
  std::string message = "The start page " + page;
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
