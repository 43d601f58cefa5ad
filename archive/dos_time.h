#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

// DOS date and time as archive records store them: one 32-bit value, the time
// in the low 16 bits (seconds / 2 in bits 0-4, minutes 5-10, hours 11-15) and
// the date in the high 16 bits (day 0-4, month 5-8, years since 1980 9-15).
namespace quorvex {

// Clamps out-of-range parts: hours to 23, minutes to 59, seconds to 58, the
// year to 2099, the month to 12, and a month or day of 0 to 1. A value with
// nothing out of range passes unchanged, bit for bit.
uint32_t CheckDosDateTime(uint32_t value);

// True when the value names a real moment: every part in range and the day
// within its month.
bool DosDateTimeIsValid(uint32_t value);

// The moment `time` in local time, to two-second precision. Moments before
// 1980 give 1980-01-01 00:00:00; the result has passed CheckDosDateTime.
uint32_t DosDateTimeFromTime(std::time_t time);

// The moment a value names, read as local time; none when it is not valid.
std::optional<std::time_t> TimeFromDosDateTime(uint32_t value);

}  // namespace quorvex
