// The toolbar's animation as an animated PNG: chunk structure, CRCs, and the
// pixels back through a real inflate.
#include "viewer/animated_png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace quorvex::viewer {
namespace {

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
};

// Splits a PNG into chunks, checking the signature and every CRC.
std::vector<Chunk> Chunks(const std::vector<uint8_t>& png) {
  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(png.size() >= 8 &&
              std::equal(std::begin(kSignature), std::end(kSignature), png.begin()));
  std::vector<Chunk> chunks;
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t length = Be32(&png[at]);
    if (at + 12 + length > png.size()) {
      ADD_FAILURE() << "chunk runs past the end";
      break;
    }
    const uint32_t crc = static_cast<uint32_t>(crc32(0, &png[at + 4], length + 4));
    EXPECT_EQ(Be32(&png[at + 8 + length]), crc) << "chunk at " << at;
    chunks.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8),
                      std::vector<uint8_t>(png.begin() + at + 8, png.begin() + at + 8 + length)});
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size());
  return chunks;
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& data, size_t expected) {
  std::vector<uint8_t> out(expected + 16);
  uLongf length = out.size();
  EXPECT_EQ(uncompress(out.data(), &length, data.data(), data.size()), Z_OK);
  out.resize(length);
  return out;
}

AviAnimation Animation(int width, int height, int frames) {
  AviAnimation animation;
  animation.width = width;
  animation.height = height;
  animation.microseconds_per_frame = 200'000;
  for (int f = 0; f < frames; ++f) {
    AviFrame frame;
    for (int i = 0; i < width * height; ++i) {
      frame.pixels.push_back(static_cast<uint32_t>((f * 40) << 16 | (i * 7 % 256) << 8 | i % 251));
    }
    animation.frames.push_back(frame);
  }
  return animation;
}

// The rows of a frame as the encoder must write them: filter 0, then RGB.
std::vector<uint8_t> Rows(const AviAnimation& animation, const AviFrame& frame) {
  std::vector<uint8_t> rows;
  for (int y = 0; y < animation.height; ++y) {
    rows.push_back(0);
    for (int x = 0; x < animation.width; ++x) {
      const uint32_t pixel = frame.pixels[static_cast<size_t>(y * animation.width + x)];
      rows.insert(rows.end(), {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                               static_cast<uint8_t>(pixel)});
    }
  }
  return rows;
}

TEST(AnimatedPngTest, EveryFrameIsWholeAndInOrder) {
  const AviAnimation animation = Animation(5, 3, 3);
  const std::vector<Chunk> chunks = Chunks(EncodeAnimatedPng(animation));
  std::vector<std::string> types;
  for (const Chunk& chunk : chunks) types.push_back(chunk.type);
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "acTL", "fcTL", "IDAT", "fcTL", "fdAT", "fcTL",
                                             "fdAT", "IEND"}));
  ASSERT_EQ(chunks.size(), 9u);
  const std::vector<uint8_t>& header = chunks[0].data;
  EXPECT_EQ(Be32(&header[0]), 5u);
  EXPECT_EQ(Be32(&header[4]), 3u);
  EXPECT_EQ(std::vector<uint8_t>(header.begin() + 8, header.end()),
            (std::vector<uint8_t>{8, 2, 0, 0, 0}));
  EXPECT_EQ(Be32(&chunks[1].data[0]), 3u);  // frames
  EXPECT_EQ(Be32(&chunks[1].data[4]), 0u);  // loops for ever

  // Sequence numbers run through fcTL and fdAT without a gap.
  const uint32_t sequence[] = {Be32(&chunks[2].data[0]), Be32(&chunks[4].data[0]),
                               Be32(&chunks[5].data[0]), Be32(&chunks[6].data[0]),
                               Be32(&chunks[7].data[0])};
  EXPECT_EQ(std::vector<uint32_t>(std::begin(sequence), std::end(sequence)),
            (std::vector<uint32_t>{0, 1, 2, 3, 4}));
  // Each frame control: full size at 0,0, 200/1000 s.
  const std::vector<uint8_t>& control = chunks[4].data;
  EXPECT_EQ(Be32(&control[4]), 5u);
  EXPECT_EQ(Be32(&control[8]), 3u);
  EXPECT_EQ(Be32(&control[12]), 0u);
  EXPECT_EQ(Be32(&control[16]), 0u);
  EXPECT_EQ((control[20] << 8 | control[21]), 200);
  EXPECT_EQ((control[22] << 8 | control[23]), 1000);

  const size_t row_bytes = 3 * (1 + 3 * 5);
  EXPECT_EQ(Inflate(chunks[3].data, row_bytes), Rows(animation, animation.frames[0]));
  for (int f = 1; f < 3; ++f) {
    const std::vector<uint8_t>& data = chunks[static_cast<size_t>(3 + 2 * f)].data;
    EXPECT_EQ(Inflate(std::vector<uint8_t>(data.begin() + 4, data.end()), row_bytes),
              Rows(animation, animation.frames[static_cast<size_t>(f)]))
        << "frame " << f;
  }
}

TEST(AnimatedPngTest, OneFrameIsAPlainPng) {
  const std::vector<Chunk> chunks = Chunks(EncodeAnimatedPng(Animation(2, 2, 1)));
  std::vector<std::string> types;
  for (const Chunk& chunk : chunks) types.push_back(chunk.type);
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
}

}  // namespace
}  // namespace quorvex::viewer
