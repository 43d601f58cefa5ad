/*
 * Converts between packed 32-bit DOS date-times and time_t by splitting a value into parts,
 * testing or clamping them, and packing them again. Both directions go through the C library's
 * local time, so results depend on the process's time zone. Clamping is weaker than validation: a
 * clamped value can still name a day its month lacks.
 */
#include "archive/dos_time.h"

namespace quorvex {
namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2099;

struct DosParts {
  int year;  // since 1980
  int month;
  int day;
  int hours;
  int minutes;
  int half_seconds;
};

// The masks are wider than the calendar: a month can come out as 0 to 15, hours up to 31, minutes
// up to 63.
DosParts Split(uint32_t value) {
  return DosParts{
      .year = static_cast<int>((value >> 25) & 0x7F),
      .month = static_cast<int>((value >> 21) & 0x0F),
      .day = static_cast<int>((value >> 16) & 0x1F),
      .hours = static_cast<int>((value >> 11) & 0x1F),
      .minutes = static_cast<int>((value >> 5) & 0x3F),
      .half_seconds = static_cast<int>(value & 0x1F),
  };
}

// Nothing is masked here, so a part wider than its field would spill into the next one.
uint32_t Join(const DosParts& p) {
  return (static_cast<uint32_t>(p.year) << 25) | (static_cast<uint32_t>(p.month) << 21) |
         (static_cast<uint32_t>(p.day) << 16) | (static_cast<uint32_t>(p.hours) << 11) |
         (static_cast<uint32_t>(p.minutes) << 5) | static_cast<uint32_t>(p.half_seconds);
}

// `month` must be 1 to 12, as it indexes the table. 2000 is a leap year, 2100 is not.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

uint32_t CheckDosDateTime(uint32_t value) {
  DosParts p = Split(value);
  bool clamped = false;
  auto at_most = [&clamped](int& part, int limit) {
    if (part > limit) {
      part = limit;
      clamped = true;
    }
  };
  auto at_least_one = [&clamped](int& part) {
    if (part == 0) {
      part = 1;
      clamped = true;
    }
  };
  at_most(p.hours, 23);
  at_most(p.minutes, 59);
  at_most(p.half_seconds, 29);
  at_most(p.year, kLastYear - kFirstYear);
  at_most(p.month, 12);
  at_least_one(p.month);
  at_least_one(p.day);
  // The day is not held against the month, so February 31 passes unchanged.
  return clamped ? Join(p) : value;
}

bool DosDateTimeIsValid(uint32_t value) {
  const DosParts p = Split(value);
  // The month tests must come before DaysInMonth, which indexes its table with the month.
  return p.month >= 1 && p.month <= 12 && p.day >= 1 &&
         p.day <= DaysInMonth(kFirstYear + p.year, p.month) && p.hours <= 23 && p.minutes <= 59 &&
         p.half_seconds <= 29 && kFirstYear + p.year <= kLastYear;
}

uint32_t DosDateTimeFromTime(std::time_t time) {
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr || local.tm_year + 1900 < kFirstYear) {
    return Join(
        DosParts{.year = 0, .month = 1, .day = 1, .hours = 0, .minutes = 0, .half_seconds = 0});
  }
  const int year = local.tm_year + 1900 - kFirstYear;
  // The year is capped before packing because its field has 7 bits: 2108 would be 128, shifted out
  // of the value altogether and read back as 1980.
  return CheckDosDateTime(Join(DosParts{
      .year = year > kLastYear - kFirstYear ? kLastYear - kFirstYear : year,
      .month = local.tm_mon + 1,
      .day = local.tm_mday,
      .hours = local.tm_hour,
      .minutes = local.tm_min,
      .half_seconds = local.tm_sec / 2,  // a leap second 60 gives 30, clamped
  }));
}

std::optional<std::time_t> TimeFromDosDateTime(uint32_t value) {
  if (!DosDateTimeIsValid(value)) return std::nullopt;
  const DosParts p = Split(value);
  std::tm local{};
  local.tm_year = kFirstYear + p.year - 1900;
  local.tm_mon = p.month - 1;
  local.tm_mday = p.day;
  local.tm_hour = p.hours;
  local.tm_min = p.minutes;
  local.tm_sec = p.half_seconds * 2;
  // A negative flag makes mktime work out itself whether daylight saving time applies.
  local.tm_isdst = -1;
  const std::time_t time = std::mktime(&local);
  // No valid value is mistaken for the failure result, since -1 is a moment in 1969.
  if (time == static_cast<std::time_t>(-1)) return std::nullopt;
  return time;
}

}  // namespace quorvex
