#pragma once

#include <cstdint>

namespace quorvex {

// `part` as a whole percentage of `whole`, rounded to the nearest integer with
// halves to even, at most 100; 0 when `whole` is 0.
// REQUIRES: part >= 0, whole >= 0, part * 100 fits in 64 bits.
inline int RoundedPercent(int64_t part, int64_t whole) {
  if (whole <= 0) return 0;
  const int64_t scaled = part * 100;
  int64_t percent = scaled / whole;
  const int64_t twice_remainder = 2 * (scaled % whole);
  if (twice_remainder > whole || (twice_remainder == whole && percent % 2 == 1)) ++percent;
  return percent > 100 ? 100 : static_cast<int>(percent);
}

}  // namespace quorvex
