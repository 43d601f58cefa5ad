// Deflated entries sent as gzip without recompressing, checked by zlib's own
// gunzip.
#include "viewer/gzip_frame.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/viewer/zlib_check.h"

namespace quorvex::viewer {
namespace {

using testing::CrcOf;
using testing::Gunzip;
using testing::RawDeflate;

// Puts a gzip header and trailer around raw deflate data, leaving the compressed bytes as they
// are, and lets zlib judge the result. Framed takes the CRC and size from its caller, so a test
// can pass wrong ones; both describe the unpacked text, not the deflate data.
std::vector<uint8_t> Framed(const std::vector<uint8_t>& deflated, uint32_t crc, uint64_t size) {
  std::vector<uint8_t> member(GzipHeader().begin(), GzipHeader().end());
  member.insert(member.end(), deflated.begin(), deflated.end());
  const auto trailer = GzipTrailer(crc, size);
  member.insert(member.end(), trailer.begin(), trailer.end());
  return member;
}

TEST(GzipFrameTest, ZlibUnpacksTheStoredDeflateData) {
  // The fixed seed gives the same noise on each run; random bytes hardly compress, in contrast to
  // the long run of "z".
  std::mt19937 random(7);
  std::string noise(300'000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const std::string cases[] = {"", "a", std::string(100'000, 'z'), "<html>" + noise + "</html>"};
  for (const std::string& text : cases) {
    const auto member = Framed(RawDeflate(text), CrcOf(text), text.size());
    EXPECT_EQ(Gunzip(member), text) << "length " << text.size();
  }
}

TEST(GzipFrameTest, TrailerCarriesCrcAndSizeThatZlibChecks) {
  const std::string text = "Welcome home. Welcome home.";
  const auto deflated = RawDeflate(text);
  // One value is wrong at a time, so each check has to fail by itself.
  EXPECT_EQ(Gunzip(Framed(deflated, CrcOf(text) ^ 1, text.size())), std::nullopt);
  EXPECT_EQ(Gunzip(Framed(deflated, CrcOf(text), text.size() + 1)), std::nullopt);
  // The size is kept modulo 2^32, little-endian, after the CRC.
  const auto trailer = GzipTrailer(0x11223344, (uint64_t{1} << 32) + 5);
  // 2^32 + 5 leaves 5 in the low 32 bits.
  EXPECT_EQ(std::vector<uint8_t>(trailer.begin(), trailer.end()),
            (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 5, 0, 0, 0}));
}

}  // namespace
}  // namespace quorvex::viewer
