/*
 * Blends two colours channel by channel, alpha included, rounding to nearest: 24 moved a quarter
 * of the way towards 44 gives 29.
 */
#include "tools/art/palette.h"

#include <cmath>

namespace quorvex::art {

QColor Mix(const QColor& a, const QColor& b, double t) {
  const auto channel = [t](int from, int to) {
    return static_cast<int>(std::lround(from + (to - from) * t));
  };
  return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                channel(a.blue(), b.blue()), channel(a.alpha(), b.alpha()));
}

}  // namespace quorvex::art
