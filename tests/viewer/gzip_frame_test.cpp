// Deflated entries sent as gzip without recompressing, checked by zlib's own
// gunzip.
#include "viewer/gzip_frame.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <span>
#include <string>
#include <vector>

#include "archive/deflater.h"

namespace quorvex::viewer {
namespace {

std::vector<uint8_t> RawDeflate(const std::string& text) {
  Deflater deflater(9);
  std::vector<uint8_t> out;
  deflater.Deflate(
      {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, true,
      [&](std::span<const uint8_t> block) { out.insert(out.end(), block.begin(), block.end()); });
  return out;
}

// Inflates a gzip member with zlib (which checks the trailer's CRC and size);
// none when zlib rejects it.
std::optional<std::string> Gunzip(const std::vector<uint8_t>& member) {
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  stream.next_in = const_cast<Bytef*>(member.data());
  stream.avail_in = static_cast<uInt>(member.size());
  std::string out;
  int status = Z_OK;
  char buffer[4096];
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  return whole ? std::optional(out) : std::nullopt;
}

std::vector<uint8_t> Framed(const std::vector<uint8_t>& deflated, uint32_t crc, uint64_t size) {
  std::vector<uint8_t> member(GzipHeader().begin(), GzipHeader().end());
  member.insert(member.end(), deflated.begin(), deflated.end());
  const auto trailer = GzipTrailer(crc, size);
  member.insert(member.end(), trailer.begin(), trailer.end());
  return member;
}

uint32_t CrcOf(const std::string& text) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

TEST(GzipFrameTest, ZlibUnpacksTheStoredDeflateData) {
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
  EXPECT_EQ(Gunzip(Framed(deflated, CrcOf(text) ^ 1, text.size())), std::nullopt);
  EXPECT_EQ(Gunzip(Framed(deflated, CrcOf(text), text.size() + 1)), std::nullopt);
  // The size is kept modulo 2^32, little-endian, after the CRC.
  const auto trailer = GzipTrailer(0x11223344, (uint64_t{1} << 32) + 5);
  EXPECT_EQ(std::vector<uint8_t>(trailer.begin(), trailer.end()),
            (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 5, 0, 0, 0}));
}

}  // namespace
}  // namespace quorvex::viewer
