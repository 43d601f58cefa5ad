// The Range header read against a file's size.
#include "viewer/byte_range.h"

#include <gtest/gtest.h>

namespace quorvex::viewer {
namespace {

using Kind = ByteRange::Kind;

TEST(ByteRangeTest, ReadsOneRangeAgainstTheSize) {
  struct Case {
    const char* header;
    uint64_t size;
    Kind kind;
    uint64_t first;
    uint64_t last;
  };
  const Case cases[] = {
      {"bytes=0-99", 1000, Kind::kPart, 0, 99},
      {"bytes=10-10", 1000, Kind::kPart, 10, 10},
      {"bytes=900-", 1000, Kind::kPart, 900, 999},
      {"bytes=900-5000", 1000, Kind::kPart, 900, 999},  // clipped to the file
      {"bytes=-100", 1000, Kind::kPart, 900, 999},
      {"bytes=-5000", 1000, Kind::kPart, 0, 999},  // more than the file: all of it
      {" Bytes = 5 - 6 ", 1000, Kind::kPart, 5, 6},
      {"bytes=999-999", 1000, Kind::kPart, 999, 999},
      {"bytes=0-18446744073709551615", 10, Kind::kPart, 0, 9},
      // Past the end, or nothing asked of an empty file.
      {"bytes=1000-", 1000, Kind::kUnsatisfiable, 0, 0},
      {"bytes=1000-2000", 1000, Kind::kUnsatisfiable, 0, 0},
      {"bytes=-0", 1000, Kind::kUnsatisfiable, 0, 0},
      {"bytes=0-", 0, Kind::kUnsatisfiable, 0, 0},
      {"bytes=-10", 0, Kind::kUnsatisfiable, 0, 0},
      // Anything else is answered with the whole file.
      {"", 1000, Kind::kWhole, 0, 0},
      {"bytes=0-1,5-6", 1000, Kind::kWhole, 0, 0},
      {"bytes=5-4", 1000, Kind::kWhole, 0, 0},
      {"bytes=-", 1000, Kind::kWhole, 0, 0},
      {"bytes=a-b", 1000, Kind::kWhole, 0, 0},
      {"bytes=+1-2", 1000, Kind::kWhole, 0, 0},
      {"bytes=1", 1000, Kind::kWhole, 0, 0},
      {"items=0-1", 1000, Kind::kWhole, 0, 0},
      {"bytes=99999999999999999999-", 1000, Kind::kWhole, 0, 0},  // no such number
  };
  for (const Case& c : cases) {
    const ByteRange range = ParseByteRange(c.header, c.size);
    EXPECT_EQ(range.kind, c.kind) << c.header;
    if (c.kind != Kind::kPart) continue;
    EXPECT_EQ(range.first, c.first) << c.header;
    EXPECT_EQ(range.last, c.last) << c.header;
    EXPECT_EQ(range.Length(), c.last - c.first + 1) << c.header;
  }
}

}  // namespace
}  // namespace quorvex::viewer
