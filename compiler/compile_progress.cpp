#include "compiler/compile_progress.h"

#include "project/project_files.h"

namespace quorvex {
namespace {

constexpr std::string_view kStubMark = "[@@]";

}  // namespace

std::string FileLabelFor(std::string_view fname, std::string_view work_dir) {
  const bool hidden = fname == kPrefsListEntry || fname.find(kStubMark) != std::string_view::npos ||
                      (!work_dir.empty() && fname.find(work_dir) != std::string_view::npos);
  return hidden ? std::string() : std::string(fname);
}

}  // namespace quorvex
