/*
 * Decides which file names the compile page shows and turns per-step progress into one overall
 * percentage. Plan must set the weights before Percent can move the gauge.
 */
#include "compiler/compile_progress.h"

#include <algorithm>
#include <utility>

#include "project/project_files.h"

namespace quorvex {
namespace {

constexpr std::string_view kStubMark = "[@@]";

}  // namespace

std::string FileLabelFor(std::string_view fname, std::string_view work_dir) {
  // An empty directory would be found in every name and hide them all, hence the test.
  const bool hidden = fname == kPrefsListEntry || fname.find(kStubMark) != std::string_view::npos ||
                      (!work_dir.empty() && fname.find(work_dir) != std::string_view::npos);
  return hidden ? std::string() : std::string(fname);
}

void TotalGauge::Plan(std::vector<int64_t> weights) {
  weights_ = std::move(weights);
  whole_ = 0;
  for (int64_t& weight : weights_) {
    // A minimum of 1 keeps the divisor in Percent above zero.
    weight = std::max<int64_t>(weight, 1);
    whole_ += weight;
  }
  shown_ = 0;
}

int TotalGauge::Percent(size_t step, int percent) {
  if (step >= weights_.size()) return shown_;
  int64_t before = 0;
  for (size_t i = 0; i < step; ++i) before += weights_[i];
  // Weights 100 and 300 with step 1 at 50 give 100 + 150 = 250, shown as 62.
  const int64_t done = before + weights_[step] * std::clamp(percent, 0, 100) / 100;
  shown_ = std::max(shown_, static_cast<int>(done * 100 / whole_));
  return shown_;
}

}  // namespace quorvex
