#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// What the file label of the compile page shows for an entry the writer is
// about to add: the name as the writer passes it, except that the settings of
// the project ("PrefsList"), anything in the working directory `work_dir` and
// anything of the viewer stub ("[@@]") leave the label empty. The tests are
// exact and case-sensitive.
std::string FileLabelFor(std::string_view fname, std::string_view work_dir);

// The compile's total gauge: its steps, each weighted by the bytes it moves,
// so that the gauge follows the bytes of a large file rather than the count
// of files, and reaches 100 only when the last step is done.
class TotalGauge {
 public:
  // Starts over with steps of these weights (bytes; at least 1 each counts).
  void Plan(std::vector<int64_t> weights);
  // Step `step` is `percent` done (0 to 100): returns the compile's percent,
  // which never goes back.
  int Percent(size_t step, int percent);

 private:
  std::vector<int64_t> weights_;
  int64_t whole_ = 0;
  int shown_ = 0;
};

}  // namespace quorvex
