#pragma once

#include <string>
#include <string_view>

namespace quorvex {

// What the file label of the compile page shows for an entry the writer is
// about to add: the name as the writer passes it, except that the settings of
// the project ("PrefsList"), anything in the working directory `work_dir` and
// anything of the viewer stub ("[@@]") leave the label empty. The tests are
// exact and case-sensitive.
std::string FileLabelFor(std::string_view fname, std::string_view work_dir);

}  // namespace quorvex
