/*
 * Checks the conversion between time_t and the packed 32-bit DOS date and time, and the rules for
 * clamping and validating raw values. Dos packs calendar values and RawDos packs bare fields;
 * their results serve both as input and as expected output. The conversions use local time, so
 * their fixture sets TZ to UTC for each test and restores it afterwards.
 */
#include "archive/dos_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace quorvex {
namespace {

uint32_t Dos(int year, int month, int day, int hours, int minutes, int seconds) {
  // The year is counted from 1980, and seconds are halved to fit five bits: 44 is stored as 22.
  return (static_cast<uint32_t>(year - 1980) << 25) | (static_cast<uint32_t>(month) << 21) |
         (static_cast<uint32_t>(day) << 16) | (static_cast<uint32_t>(hours) << 11) |
         (static_cast<uint32_t>(minutes) << 5) | static_cast<uint32_t>(seconds / 2);
}

// The raw time fields, for values the helper above cannot express.
uint32_t RawDos(int year_field, int month, int day, int hours, int minutes, int half_seconds) {
  // Nothing is masked, so each value must fit its field or it spills into the next: month up to
  // 15, day and hours up to 31, minutes up to 63.
  return (static_cast<uint32_t>(year_field) << 25) | (static_cast<uint32_t>(month) << 21) |
         (static_cast<uint32_t>(day) << 16) | (static_cast<uint32_t>(hours) << 11) |
         (static_cast<uint32_t>(minutes) << 5) | static_cast<uint32_t>(half_seconds);
}

TEST(DosTimeTest, ClampsOutOfRangeParts) {
  struct Case {
    const char* what;
    uint32_t in, out;
  };
  // Each part is clamped by itself. Seconds stop at 29 pairs, which is 58, and the year field at
  // 119, which is 2099; a month or day of 0 becomes 1.
  const Case cases[] = {
      {"month 0, hour 31", RawDos(20, 0, 5, 31, 10, 5), RawDos(20, 1, 5, 23, 10, 5)},
      {"month 15", RawDos(20, 15, 5, 1, 1, 1), RawDos(20, 12, 5, 1, 1, 1)},
      {"day 0", RawDos(20, 3, 0, 1, 1, 1), RawDos(20, 3, 1, 1, 1, 1)},
      {"minutes 63", RawDos(20, 3, 4, 1, 63, 1), RawDos(20, 3, 4, 1, 59, 1)},
      {"seconds 62", RawDos(20, 3, 4, 1, 1, 31), RawDos(20, 3, 4, 1, 1, 29)},
      {"seconds 60", RawDos(20, 3, 4, 1, 1, 30), RawDos(20, 3, 4, 1, 1, 29)},
      {"year 2107", RawDos(127, 3, 4, 1, 1, 1), RawDos(119, 3, 4, 1, 1, 1)},
      {"year 2100", RawDos(120, 3, 4, 1, 1, 1), RawDos(119, 3, 4, 1, 1, 1)},
      {"all zero", 0, RawDos(0, 1, 1, 0, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckDosDateTime(c.in), c.out) << c.what;
}

TEST(DosTimeTest, ValidValuesPassBitForBit) {
  const uint32_t values[] = {
      Dos(1980, 1, 1, 0, 0, 0),
      Dos(2099, 12, 31, 23, 59, 58),
      Dos(2024, 2, 29, 12, 30, 44),
      Dos(2026, 12, 15, 2, 11, 6),
      // A day beyond its month is not clamped: only the listed parts are.
      Dos(2023, 2, 31, 1, 2, 4),
  };
  for (uint32_t value : values) EXPECT_EQ(CheckDosDateTime(value), value) << std::hex << value;
}

TEST(DosTimeTest, ValidityFollowsTheCalendar) {
  struct Case {
    uint32_t value;
    bool valid;
  };
  // Here the day must exist in its month, so 29 February is valid in 2024 and 2000 but not in
  // 2023.
  const Case cases[] = {
      {Dos(2024, 2, 29, 0, 0, 0), true},     {Dos(2023, 2, 29, 0, 0, 0), false},
      {Dos(2000, 2, 29, 0, 0, 0), true},     {Dos(2100 - 1, 4, 31, 0, 0, 0), false},
      {Dos(2099, 12, 31, 23, 59, 58), true}, {RawDos(20, 0, 5, 1, 1, 1), false},
      {RawDos(20, 5, 5, 24, 1, 1), false},   {RawDos(20, 5, 5, 1, 60, 1), false},
      {RawDos(20, 5, 5, 1, 1, 30), false},   {RawDos(121, 5, 5, 1, 1, 1), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DosDateTimeIsValid(c.value), c.valid) << std::hex << c.value;
}

class DosTimeConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Copied, because the setenv below may invalidate the pointer that getenv returned.
    if (tz != nullptr) saved_tz_ = tz;
    // Kept apart from the text, since a TZ that is set but empty is not the same as no TZ.
    had_tz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (had_tz_) {
      setenv("TZ", saved_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::string saved_tz_;
  bool had_tz_ = false;
};

TEST_F(DosTimeConversionTest, ConvertsLocalTimeWithTwoSecondPrecision) {
  // 2026-12-15 02:11:07 UTC
  const std::time_t time = 1797300667;
  EXPECT_EQ(DosDateTimeFromTime(time), Dos(2026, 12, 15, 2, 11, 6));
  // The odd second is lost in packing: 7 / 2 is 3, and 3 * 2 is 6, one second earlier.
  EXPECT_EQ(TimeFromDosDateTime(Dos(2026, 12, 15, 2, 11, 6)), time - 1);
}

TEST_F(DosTimeConversionTest, MomentsOutsideTheDosRangeAreClamped) {
  EXPECT_EQ(DosDateTimeFromTime(0), Dos(1980, 1, 1, 0, 0, 0));
  // 2150-06-01 is past the last DOS year.
  EXPECT_EQ(DosDateTimeFromTime(5693328000) >> 25, 119u);
}

TEST_F(DosTimeConversionTest, InvalidValuesDoNotConvert) {
  EXPECT_FALSE(TimeFromDosDateTime(Dos(2023, 2, 30, 0, 0, 0)).has_value());
  // Zero has month 0 and day 0. CheckDosDateTime lifts it to 1 January 1980, but the conversion
  // refuses it.
  EXPECT_FALSE(TimeFromDosDateTime(0).has_value());
}

}  // namespace
}  // namespace quorvex
