/*
 * Pins down how MemoryStream moves one shared position through reading, writing and seeking, and
 * what happens at and beyond the end of its contents.
 */
#include "platform/memory_stream.h"

#include <gtest/gtest.h>

#include <array>

namespace quorvex {
namespace {

TEST(MemoryStreamTest, ReadsWhatWasWrittenAndStopsAtTheEnd) {
  MemoryStream stream;
  EXPECT_EQ(stream.Write("hello", 5), 5u);
  EXPECT_EQ(stream.Position(), 5);
  stream.Seek(1);
  std::array<char, 8> buffer{};
  EXPECT_EQ(stream.Read(buffer.data(), buffer.size()), 4u);
  EXPECT_EQ(std::string(buffer.data(), 4), "ello");
  EXPECT_EQ(stream.Read(buffer.data(), buffer.size()), 0u);
}

TEST(MemoryStreamTest, OverwritesInPlaceAndGrowsOnlyPastTheEnd) {
  MemoryStream stream(std::string_view("abcdef"));
  stream.Seek(2);
  stream.Write("XY", 2);
  EXPECT_EQ(stream.Text(), "abXYef");
  stream.Seek(5);
  // Writing 3 bytes at position 5 of 6 replaces "f" and adds two more, for a size of 8.
  stream.Write("123", 3);
  EXPECT_EQ(stream.Text(), "abXYe123");
}

TEST(MemoryStreamTest, WritingPastTheEndFillsTheGapWithZeros) {
  MemoryStream stream;
  // Seeking past the end is allowed and adds nothing by itself: a read gets 0 bytes, and the later
  // write fills positions 0 to 2.
  stream.Seek(3);
  std::array<char, 8> buffer{};
  EXPECT_EQ(stream.Read(buffer.data(), 1), 0u);
  stream.Write("x", 1);
  EXPECT_EQ(stream.Text(), std::string_view("\0\0\0x", 4));
}

TEST(MemoryStreamTest, ClearEmptiesAndRewinds) {
  MemoryStream stream(std::string_view("abc"));
  stream.Seek(2);
  stream.Clear();
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Position(), 0);
}

}  // namespace
}  // namespace quorvex
