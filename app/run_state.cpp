/*
 * Holds the run's working directory in an optional and draws pseudo-random numbers from one
 * generator, which repeats the same default sequence in each run until SeedRandom is called.
 */
#include "app/run_state.h"

#include <chrono>

namespace quorvex {

const std::string& RunState::WorkDir() const {
  // Static because the method returns a reference, which must outlive the call.
  static const std::string kNone;
  return work_dir_ ? work_dir_->Path() : kNone;
}

void RunState::CreateWorkDir() { work_dir_.emplace(); }

void RunState::SeedRandom() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  random_.seed(static_cast<std::mt19937::result_type>(
      std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
}

int32_t RunState::RandomNumber() {
  return std::uniform_int_distribution<int32_t>(0, 2147483646)(random_);
}

}  // namespace quorvex
