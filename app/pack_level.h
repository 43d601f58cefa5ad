#pragma once

namespace quorvex {

// The deflate level of every archive the program writes for itself: project
// files, the defaults file and compiled programs. The desktop program and
// quorvexc both write at it, so that one project compiles to the same bytes.
inline constexpr int kProgramPackLevel = 9;

}  // namespace quorvex
