/*
 * Checks ReadAvi, ReadAviFile and WriteAvi against each other and against bytes put together by
 * hand. Round trips alone would miss a mistake that reader and writer share, so the header tests
 * look up fields at fixed offsets, and Build makes files with only the helpers below. A hand-made
 * file starts as a HandMade value, has some fields changed, becomes bytes, and may be patched once
 * more before it is read. Malformed files must end in an AviError, and animations that cannot be
 * stored in std::invalid_argument.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/avi_reader.h"
#include "media/avi_writer.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace quorvex {
namespace {

using Bytes = std::vector<uint8_t>;

// ---- Building files by hand ----

Bytes Le16(uint16_t value) {
  // The low byte comes first whatever the host's byte order: 0x0102 becomes 02 01.
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}

Bytes Le32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

// Copies exactly four characters and leaves out the terminating zero. The trailing space of "AVI "
// is therefore part of the code; without it the zero would be copied instead.
Bytes Text(const char* fourcc) { return Bytes(fourcc, fourcc + 4); }

// The result is a new vector, so a caller may pass the vector it is extending as the first part
// and assign the result back to it.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A chunk with its pad byte.
Bytes Chunk(const char* id, const Bytes& body) {
  // The size counts the body alone, without the eight header bytes or the pad. A body of 3 bytes
  // gives size 3 but takes 4 + 4 + 3 + 1 = 12 bytes in the file.
  Bytes out = Cat({Text(id), Le32(static_cast<uint32_t>(body.size())), body});
  if (body.size() % 2 != 0) out.push_back(0);
  return out;
}

// A list is a chunk whose body opens with a type fourcc, so its size includes those four bytes: an
// empty list has size 4 and takes 12 bytes.
Bytes List(const char* type, const Bytes& items, const char* id = "LIST") {
  return Chunk(id, Cat({Text(type), items}));
}

// What a hand-made file holds; tests change single fields to break it.
struct HandMade {
  const char* form = "AVI ";
  const char* stream_type = "vids";
  uint32_t microseconds = 40000;  // avih
  // A frame lasts scale / rate seconds. 1 / 25 s equals the 40000 microseconds above, so by
  // default both sources of the frame time agree.
  uint32_t scale = 1;
  uint32_t rate = 25;
  int32_t width = 3;
  // Negative for a picture stored top line first.
  int32_t height = 2;
  uint16_t bits = 8;
  uint32_t compression = 0;
  // Entries are 0xRRGGBB: index 0 is black, 1 red, 2 green and 3 blue, the constants K, R, G and B
  // further down.
  std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  std::optional<uint32_t> colours_used;  // Defaults to the palette's size.
  bool with_avih = true;
  bool with_strf = true;
  const char* frame_id = "00db";
  // Each inner vector is the body of one frame chunk. The default holds two lines of three
  // indices, each line padded to four bytes.
  std::vector<Bytes> frames = {Bytes{1, 2, 3, 0, 3, 2, 1, 0}};
};

// Works from the inside out, so every enclosing size is computed from finished contents and stays
// right whatever field a test changes; false sizes have to be patched in afterwards. The frame
// counts in avih and strh stay zero, so a reader that returns the frames has found them in the
// movi list itself.
Bytes Build(const HandMade& made) {
  // 56 bytes, with the width at offset 32 (4 + 20 + 4 + 4) and the height at 36.
  Bytes avih = Cat({Le32(made.microseconds), Bytes(20, 0), Le32(1), Le32(0),
                    Le32(static_cast<uint32_t>(made.width)),
                    Le32(static_cast<uint32_t>(made.height)), Bytes(16, 0)});
  // Also 56 bytes: the scale lands at offset 20 and the rate at 24.
  Bytes strh = Cat({Text(made.stream_type), Le32(made.compression), Bytes(12, 0), Le32(made.scale),
                    Le32(made.rate), Bytes(28, 0)});
  Bytes palette;
  // Low byte first, 0xFF0000 becomes 00 00 FF 00: the blue, green, red, zero order of a palette
  // entry.
  for (uint32_t colour : made.palette) palette = Cat({palette, Le32(colour)});
  // The leading 40 is the size of the bitmap header alone; the palette behind it is not counted.
  Bytes strf = Cat({Le32(40), Le32(static_cast<uint32_t>(made.width)),
                    Le32(static_cast<uint32_t>(made.height)), Le16(1), Le16(made.bits),
                    Le32(made.compression), Bytes(12, 0),
                    Le32(made.colours_used.value_or(static_cast<uint32_t>(made.palette.size()))),
                    Le32(0), palette});
  Bytes strl = Chunk("strh", strh);
  if (made.with_strf) strl = Cat({strl, Chunk("strf", strf)});
  // An odd-sized chunk the reader must skip together with its pad byte.
  Bytes hdrl = Chunk("JUNK", Bytes{7, 7, 7});
  if (made.with_avih) hdrl = Cat({hdrl, Chunk("avih", avih)});
  hdrl = Cat({hdrl, List("strl", strl)});
  Bytes movi;
  for (const Bytes& frame : made.frames) movi = Cat({movi, Chunk(made.frame_id, frame)});
  return List(made.form, Cat({List("hdrl", hdrl), List("movi", movi)}), "RIFF");
}

// ---- Helpers ----

// Failures show a case by its name.
template <typename Case>
requires requires(const Case& c) { c.name; }
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// case structs. The constraint leaves types without a name member to the library's own printer.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The message of the AviError ReadAvi throws, or nothing when it succeeds.
std::optional<std::string> ReadError(std::span<const uint8_t> bytes) {
  // Only AviError is caught. Any other exception escapes and fails the calling test.
  try {
    ReadAvi(bytes);
  } catch (const AviError& error) {
    return error.what();
  }
  return std::nullopt;
}

// Distinct 24-bit colours for distinct k below 2^24.
uint32_t Colour(uint32_t k) { return (k * 2654435761u) & 0xFFFFFF; }

// Even rows are stripes of `run` equal pixels, odd rows noise: both encoded
// runs and absolute runs of every length come up.
AviAnimation MakeAnimation(int width, int height, int frame_count, uint32_t colours, int run,
                           int64_t microseconds) {
  AviAnimation animation{width, height, microseconds, {}};
  for (int f = 0; f < frame_count; ++f) {
    // The reference stays valid because nothing is added to frames until this frame is complete.
    AviFrame& frame = animation.frames.emplace_back();
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The unsigned product wraps modulo 2^32, and with no random source every run gives the
        // same pixels. The sum before it is an int, which is wide enough here: x = 599, y = 3, f =
        // 1 gives about 6.4 million.
        const uint32_t noise =
            static_cast<uint32_t>(x * 7919 + y * 104729 + f * 1299709) * 2246822519u;
        // With run 3, row 0 of frame 0 has indices 0 0 0 1 1 1 and so on, and in frame 1 it starts
        // at 1, so frames differ. The noise drops its low bits, which depend only on the low bits
        // of the factors.
        const uint32_t k = y % 2 == 0 ? static_cast<uint32_t>(x / run + y + f) : noise >> 8;
        frame.pixels.push_back(Colour(k % colours));
      }
    }
  }
  return animation;
}

// One 20x20 frame using exactly `colours` colours.
AviAnimation ColourfulAnimation(uint32_t colours) {
  // 400 pixels, so the colour count holds up to 400. With 256 colours, the first 144 appear twice.
  AviAnimation animation{20, 20, 40000, {AviFrame{}}};
  for (uint32_t i = 0; i < 400; ++i) animation.frames[0].pixels.push_back(Colour(i % colours));
  return animation;
}

void ExpectSameAnimation(const AviAnimation& actual, const AviAnimation& expected) {
  EXPECT_EQ(actual.width, expected.width);
  EXPECT_EQ(actual.height, expected.height);
  EXPECT_EQ(actual.microseconds_per_frame, expected.microseconds_per_frame);
  // The loop indexes actual.frames by the expected count, so unequal counts have to stop here.
  // ASSERT_EQ leaves this function only, not the calling test.
  ASSERT_EQ(actual.frames.size(), expected.frames.size());
  for (size_t i = 0; i < expected.frames.size(); ++i) {
    std::vector<uint32_t> want = expected.frames[i].pixels;
    // The top byte of a pixel is not stored and comes back as zero.
    for (uint32_t& pixel : want) pixel &= 0xFFFFFF;
    EXPECT_EQ(actual.frames[i].pixels, want) << "frame " << i;
  }
}

// There is no bounds check: at + 4 must not pass the end of the bytes.
uint32_t GetLe32At(const Bytes& bytes, size_t at) { return avi::GetLe32(bytes.data() + at); }

// Returns the first place the four characters occur, whether or not a chunk starts there. Without
// a match it records a failure and returns bytes.size(), since ASSERT_NE cannot be used in a
// function that returns a value.
size_t Find(const Bytes& bytes, const char* fourcc) {
  const auto found = std::search(bytes.begin(), bytes.end(), fourcc, fourcc + 4);
  EXPECT_NE(found, bytes.end()) << fourcc;
  return static_cast<size_t>(found - bytes.begin());
}

// ---- Writer to reader ----

struct RoundTripCase {
  const char* name;
  AviEncoding encoding;
  int width;
  int height;
  int frames;
  // MakeAnimation divides by this and by run, so neither may be zero.
  uint32_t colours;
  int run;
  int64_t microseconds;
};

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTripTest, ReaderGetsBackWhatWriterWrote) {
  const RoundTripCase& c = GetParam();
  const AviAnimation animation =
      MakeAnimation(c.width, c.height, c.frames, c.colours, c.run, c.microseconds);
  const Bytes file = WriteAvi(animation, c.encoding);
  ExpectSameAnimation(ReadAvi(file), animation);
}

// Width 13 needs line padding: 39 bytes become 40 in 24 bits, and 13 become 16 in 8 bits. A stripe
// of 600 pixels exceeds the 255 that one RLE8 count byte can hold, so it takes at least three
// codes (255 + 255 + 90). 4294967295 is the longest frame time that fits in 32 bits; the refusal
// cases try the next value.
INSTANTIATE_TEST_SUITE_P(
    Encodings, RoundTripTest,
    ::testing::Values(
        RoundTripCase{"Rgb24OnePixel", AviEncoding::kRgb24, 1, 1, 1, 1, 1, 1},
        RoundTripCase{"Rgb24OddWidth", AviEncoding::kRgb24, 13, 5, 3, 1000, 3, 66667},
        RoundTripCase{"Rgb24ManyColours", AviEncoding::kRgb24, 60, 39, 4, 5000, 4, 100000},
        RoundTripCase{"Paletted8OnePixel", AviEncoding::kPaletted8, 1, 1, 2, 1, 1, 1000000},
        RoundTripCase{"Paletted8OddWidth", AviEncoding::kPaletted8, 13, 7, 3, 20, 3, 50000},
        RoundTripCase{"Paletted8FullPalette", AviEncoding::kPaletted8, 60, 39, 4, 256, 5, 83333},
        RoundTripCase{"Rle8OnePixel", AviEncoding::kRle8, 1, 1, 1, 1, 1, 40000},
        RoundTripCase{"Rle8OddWidth", AviEncoding::kRle8, 13, 7, 3, 20, 3, 66667},
        RoundTripCase{"Rle8FullPalette", AviEncoding::kRle8, 60, 39, 4, 256, 5, 100000},
        RoundTripCase{"Rle8FewColoursShortRuns", AviEncoding::kRle8, 17, 9, 3, 3, 2, 125000},
        RoundTripCase{"Rle8RunsAndNoiseLongerThan255", AviEncoding::kRle8, 600, 4, 2, 256, 600,
                      4294967295}),
    testing::CaseName());

TEST(AviFileTest, ReadsFileWrittenToDisk) {
  testing::TempDir dir;
  const AviAnimation animation = MakeAnimation(13, 7, 2, 20, 3, 66667);
  const Bytes file = WriteAvi(animation, AviEncoding::kRle8);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before ReadAviFile opens it.
  std::ofstream(dir / "clip.avi", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  ExpectSameAnimation(ReadAviFile(dir / "clip.avi"), animation);
  EXPECT_THROW(ReadAviFile(dir / "missing.avi"), AviError);
}

// ---- What the writer puts in the headers ----

struct HeaderCase {
  const char* name;
  AviEncoding encoding;
  uint16_t bits;
  uint32_t compression;
  const char* frame_id;
  // The number of distinct colours in the animation, not the capacity of 256; zero where there is
  // no palette.
  uint32_t palette_size;
};

class WrittenHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(WrittenHeaderTest, DescribesTheEncodingAndIndexesEveryFrame) {
  const HeaderCase& c = GetParam();
  // Row 0 alone holds all seven colours, since x / 2 runs from 0 to 6 across 13 pixels.
  const AviAnimation animation = MakeAnimation(13, 5, 3, 7, 2, 66667);
  const Bytes file = WriteAvi(animation, c.encoding);

  EXPECT_EQ(GetLe32At(file, 4), file.size() - 8) << "RIFF size";
  // Find gives the position of the fourcc; the body starts eight bytes on, after the size field.
  const size_t avih = Find(file, "avih") + 8;
  EXPECT_EQ(GetLe32At(file, avih), 66667u);
  EXPECT_NE(GetLe32At(file, avih + 12) & 0x10, 0u) << "AVIF_HASINDEX";
  EXPECT_EQ(GetLe32At(file, avih + 16), 3u) << "total frames";
  EXPECT_EQ(GetLe32At(file, avih + 32), 13u);
  EXPECT_EQ(GetLe32At(file, avih + 36), 5u);

  const size_t strh = Find(file, "strh") + 8;
  EXPECT_EQ(GetLe32At(file, strh), avi::kVids);
  EXPECT_EQ(GetLe32At(file, strh + 4), c.compression) << "handler";
  EXPECT_EQ(GetLe32At(file, strh + 20), 66667u) << "scale";
  EXPECT_EQ(GetLe32At(file, strh + 24), 1000000u) << "rate";
  EXPECT_EQ(GetLe32At(file, strh + 32), 3u) << "length";

  const size_t strf = Find(file, "strf") + 8;
  EXPECT_EQ(GetLe32At(file, strf + 8), 5u) << "positive height: bottom-up";
  EXPECT_EQ(avi::GetLe16(file.data() + strf + 14), c.bits);
  EXPECT_EQ(GetLe32At(file, strf + 16), c.compression);
  EXPECT_EQ(GetLe32At(file, strf + 32), c.palette_size);

  // Index offsets count from the 'movi' fourcc, not from the start of the file, so a chunk right
  // behind the fourcc has offset 4.
  const size_t movi = Find(file, "movi");
  const size_t idx1 = Find(file, "idx1");
  // An entry takes 16 bytes: id, flags, offset and size. The loop below reads three of them, so a
  // wrong count has to stop the test.
  ASSERT_EQ(GetLe32At(file, idx1 + 4), 3u * 16);
  ASSERT_EQ(idx1 + 8 + 3 * 16, file.size()) << "idx1 ends the file";
  for (size_t i = 0; i < 3; ++i) {
    const size_t entry = idx1 + 8 + i * 16;
    EXPECT_EQ(GetLe32At(file, entry), GetLe32At(Text(c.frame_id), 0)) << "entry " << i;
    EXPECT_EQ(GetLe32At(file, entry + 4), avi::kKeyFrame);
    const size_t chunk = movi + GetLe32At(file, entry + 8);
    EXPECT_EQ(GetLe32At(file, chunk), GetLe32At(Text(c.frame_id), 0)) << "offset of entry " << i;
    EXPECT_EQ(GetLe32At(file, chunk + 4), GetLe32At(file, entry + 12)) << "size of entry " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, WrittenHeaderTest,
    ::testing::Values(HeaderCase{"Rgb24", AviEncoding::kRgb24, 24, 0, "00db", 0},
                      HeaderCase{"Paletted8", AviEncoding::kPaletted8, 8, 0, "00db", 7},
                      HeaderCase{"Rle8", AviEncoding::kRle8, 8, 1, "00dc", 7}),
    testing::CaseName());

// ---- Hand-made files ----

constexpr uint32_t K = 0x000000;
constexpr uint32_t R = 0xFF0000;
constexpr uint32_t G = 0x00FF00;
constexpr uint32_t B = 0x0000FF;

// Data starts at the bottom line, so the expected rows run in the opposite order to the bytes.
// Pixels a frame skips keep their value from the frame before: frame 1 moves to column 2 of the
// middle line and blackens two pixels, which turns B B R G G G G G into B B K K G G G G and leaves
// the other lines alone.
TEST(AviRle8Test, DecodesEveryCodeOntoThePreviousFrame) {
  HandMade made;
  made.width = 8;
  made.height = 3;
  made.compression = 1;
  made.frame_id = "00dc";
  made.frames = {
      Bytes{// Bottom line: a run, an odd absolute run with its pad byte, then an
            // early end of line; the last two pixels keep palette entry 0.
            0x03, 0x01, 0x00, 0x03, 0x02, 0x03, 0x02, 0x00, 0x00, 0x00,
            // Middle line: an even absolute run (no pad) and a run.
            0x00, 0x04, 0x03, 0x03, 0x01, 0x02, 0x04, 0x02, 0x00, 0x00,
            // Top line: a run, a delta three to the right, a run, end of bitmap.
            0x02, 0x03, 0x00, 0x02, 0x03, 0x00, 0x03, 0x01, 0x00, 0x01},
      Bytes{// A delta up one line and two across, two black pixels, end of
            // bitmap; the run after it must not be drawn.
            0x00, 0x02, 0x02, 0x01, 0x02, 0x00, 0x00, 0x01, 0x08, 0x03},
  };
  const AviAnimation animation = ReadAvi(Build(made));
  ASSERT_EQ(animation.frames.size(), 2u);
  EXPECT_EQ(animation.frames[0].pixels, (std::vector<uint32_t>{
                                            B, B, K, K, K, R, R, R,  //
                                            B, B, R, G, G, G, G, G,  //
                                            R, R, R, G, B, G, K, K,  //
                                        }));
  EXPECT_EQ(animation.frames[1].pixels, (std::vector<uint32_t>{
                                            B, B, K, K, K, R, R, R,  //
                                            B, B, K, K, G, G, G, G,  //
                                            R, R, R, G, B, G, K, K,  //
                                        }));
}

TEST(AviRle8Test, DropsPixelsOutsideThePicture) {
  HandMade made;
  made.width = 2;
  made.height = 1;
  made.compression = 1;
  // Two of the first five pixels fit and three are dropped without an error. The frame keeps the
  // default id "00db", so the decoder has to be chosen by the compression field and not by the
  // chunk id.
  made.frames = {Bytes{0x05, 0x01,              // A run wider than the line.
                       0x00, 0x00, 0x02, 0x02,  // End of line, then to the line above the picture.
                       0x00, 0x02, 0x05, 0x05,  // A delta further outside.
                       0x03, 0x03}};            // No end of bitmap: the data just stops.
  EXPECT_EQ(ReadAvi(Build(made)).frames[0].pixels, (std::vector<uint32_t>{R, R}));
}

struct OrientationCase {
  const char* name;
  uint16_t bits;
  int32_t height;
  std::vector<uint32_t> top_row_first;
};

class OrientationTest : public ::testing::TestWithParam<OrientationCase> {};

// Two stored lines of three pixels, each padded to four bytes with junk.
TEST_P(OrientationTest, PositiveHeightIsBottomUp) {
  const OrientationCase& c = GetParam();
  HandMade made;
  made.bits = c.bits;
  made.height = c.height;
  // In both depths the first stored line is red, green, blue and the second blue, black, red.
  // 24-bit pixels are stored blue byte first, so red is 00 00 FF, and a line of nine bytes gets
  // three of padding.
  made.frames = {c.bits == 8 ? Bytes{1, 2, 3, 0xEE, 3, 0, 1, 0xEE}
                             : Bytes{0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00,
                                     0x00, 0xEE, 0xEE, 0xEE, 0xFF, 0x00, 0x00, 0x00,
                                     0x00, 0x00, 0x00, 0x00, 0xFF, 0xEE, 0xEE, 0xEE}};
  EXPECT_EQ(ReadAvi(Build(made)).frames[0].pixels, c.top_row_first);
}

// A positive height puts the second stored line on top: B K R, then R G B. A negative one keeps
// the stored order.
INSTANTIATE_TEST_SUITE_P(
    Depths, OrientationTest,
    ::testing::Values(OrientationCase{"Paletted8BottomUp", 8, 2, {B, K, R, R, G, B}},
                      OrientationCase{"Paletted8TopDown", 8, -2, {R, G, B, B, K, R}},
                      OrientationCase{"Rgb24BottomUp", 24, 2, {B, K, R, R, G, B}},
                      OrientationCase{"Rgb24TopDown", 24, -2, {R, G, B, B, K, R}}),
    testing::CaseName());

TEST(AviReaderTest, ReadsFramesGroupedInRecordListsAndSkipsOtherChunks) {
  HandMade made;
  made.width = 1;
  made.height = 1;
  made.frames = {};
  // The second frame sits one level deeper and must still come out between the other two. The
  // "01wb" chunk has an odd size, so its pad byte must be skipped to find the third.
  Bytes movi =
      Cat({Chunk("00db", Bytes{1, 0, 0, 0}), List("rec ", Chunk("00db", Bytes{2, 0, 0, 0})),
           Chunk("01wb", Bytes{9}), Chunk("00db", Bytes{3, 0, 0, 0})});
  Bytes file = Build(made);
  // Replace the empty 'movi' list at the end of the file.
  file.resize(file.size() - 12);
  file = Cat({file, List("movi", movi)});
  // Build computed the RIFF size for the shorter file.
  avi::PutLe32(file.data() + 4, static_cast<uint32_t>(file.size() - 8));
  const AviAnimation animation = ReadAvi(file);
  ASSERT_EQ(animation.frames.size(), 3u);
  EXPECT_EQ(animation.frames[0].pixels, std::vector<uint32_t>{R});
  EXPECT_EQ(animation.frames[1].pixels, std::vector<uint32_t>{G});
  EXPECT_EQ(animation.frames[2].pixels, std::vector<uint32_t>{B});
}

TEST(AviReaderTest, TakesTheFrameTimeFromTheStreamWhenTheMainHeaderHasNone) {
  HandMade made;
  made.microseconds = 0;
  made.scale = 1;
  made.rate = 15;
  // 1000000 / 15 is 66666.67, so the result is rounded to the nearest microsecond, not cut off.
  EXPECT_EQ(ReadAvi(Build(made)).microseconds_per_frame, 66667);
}

// ---- Hostile input ----

TEST(AviReaderTest, EveryTruncationFailsOrReadsTheWholeAnimation) {
  const AviAnimation animation = MakeAnimation(5, 3, 2, 6, 2, 40000);
  for (const AviEncoding encoding :
       {AviEncoding::kRgb24, AviEncoding::kPaletted8, AviEncoding::kRle8}) {
    const Bytes file = WriteAvi(animation, encoding);
    const size_t index_start = Find(file, "idx1");
    for (size_t length = 0; length < file.size(); ++length) {
      Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
      EXPECT_EQ(ReadError(prefix), "Cannot open AVI") << "length " << length;
      // The size field ends at byte 8, so a shorter prefix has no room for the patch below.
      if (length < 8) continue;
      // With the RIFF size made to agree, a file cut right before its
      // optional index reads whole; every other cut fails.
      avi::PutLe32(prefix.data() + 4, static_cast<uint32_t>(length - 8));
      if (length == index_start) {
        ExpectSameAnimation(ReadAvi(prefix), animation);
      } else {
        EXPECT_EQ(ReadError(prefix), "Cannot open AVI") << "length " << length << ", size agreeing";
      }
    }
  }
}

struct MalformedCase {
  const char* name;
  // Runs before Build, so all sizes in the file still agree.
  std::function<void(HandMade&)> edit;
  // Runs on the finished bytes, for damage that Build cannot produce, such as false sizes.
  std::function<void(Bytes&)> patch = [](Bytes&) {};
};

class MalformedTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedTest, CannotOpen) {
  HandMade made;
  GetParam().edit(made);
  Bytes file = Build(made);
  GetParam().patch(file);
  EXPECT_EQ(ReadError(file), "Cannot open AVI");
}

void NoEdit(HandMade&) {}

// Sets the size field of the first chunk or list `fourcc` names.
std::function<void(Bytes&)> SetSize(const char* fourcc, uint32_t size, bool is_list_type) {
  // Captures by value, because the function runs after SetSize has returned. Only the pointer
  // fourcc is copied, so it must point to a string that lives on, like a literal. A list has its
  // size just before the type (at - 4), a chunk just after the id (at + 4).
  return [=](Bytes& file) {
    const size_t at = Find(file, fourcc);
    avi::PutLe32(file.data() + (is_list_type ? at - 4 : at + 4), size);
  };
}

// PalettePastItsChunk claims 256 entries, which is within the limit, where only four are stored.
// LowestHeight has no positive counterpart in 32 bits, so it cannot simply be negated. Sizes near
// 0xFFFFFFFF wrap in 32-bit sums: rounding 0xFFFFFFFF up to even gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedTest,
    ::testing::Values(
        MalformedCase{"NotAnAvi", [](HandMade& s) { s.form = "WAVE"; }},
        MalformedCase{"AudioStream", [](HandMade& s) { s.stream_type = "auds"; }},
        MalformedCase{"Rle4",
                      [](HandMade& s) {
                        s.compression = 2;
                        s.bits = 4;
                      }},
        MalformedCase{"Rle8At24Bits",
                      [](HandMade& s) {
                        s.compression = 1;
                        s.bits = 24;
                      }},
        MalformedCase{"SixteenBits", [](HandMade& s) { s.bits = 16; }},
        MalformedCase{"ThirtyTwoBits", [](HandMade& s) { s.bits = 32; }},
        MalformedCase{"ZeroWidth", [](HandMade& s) { s.width = 0; }},
        MalformedCase{"NegativeWidth", [](HandMade& s) { s.width = -3; }},
        MalformedCase{"WidthPast4096", [](HandMade& s) { s.width = 4097; }},
        MalformedCase{"ZeroHeight", [](HandMade& s) { s.height = 0; }},
        MalformedCase{"HeightPast4096", [](HandMade& s) { s.height = 4097; }},
        MalformedCase{"TopDownHeightPast4096", [](HandMade& s) { s.height = -4097; }},
        MalformedCase{"LowestHeight", [](HandMade& s) { s.height = INT32_MIN; }},
        MalformedCase{"PaletteOf257", [](HandMade& s) { s.colours_used = 257; }},
        MalformedCase{"PalettePastItsChunk", [](HandMade& s) { s.colours_used = 256; }},
        MalformedCase{"NoFrames", [](HandMade& s) { s.frames.clear(); }},
        MalformedCase{"NoMainHeader", [](HandMade& s) { s.with_avih = false; }},
        MalformedCase{"NoStreamFormat", [](HandMade& s) { s.with_strf = false; }},
        MalformedCase{"NoFrameTime",
                      [](HandMade& s) {
                        // The stream's scale and rate stand in when the main header has no frame
                        // time, so both sources have to be spoiled.
                        s.microseconds = 0;
                        s.rate = 0;
                      }},
        MalformedCase{"FrameShorterThanPicture",
                      [](HandMade& s) {
                        // Two padded lines need eight bytes and seven are given. Chunk appends a
                        // pad byte, but the size does not count it.
                        s.frames = {Bytes{1, 2, 3, 0, 3, 2, 1}};
                      }},
        MalformedCase{"Rle8AbsoluteRunPastFrame",
                      [](HandMade& s) {
                        s.compression = 1;
                        s.frames = {Bytes{0x00, 0x05, 1, 2, 3}};
                      }},
        MalformedCase{"Rle8OddAbsoluteRunWithoutPad",
                      [](HandMade& s) {
                        s.compression = 1;
                        // An odd run needs its pad byte inside the frame data. The one Chunk
                        // appends lies outside the size and does not count.
                        s.frames = {Bytes{0x00, 0x03, 1, 2, 3}};
                      }},
        MalformedCase{"Rle8DeltaWithoutOffsets",
                      [](HandMade& s) {
                        s.compression = 1;
                        s.frames = {Bytes{0x00, 0x02}};
                      }},
        MalformedCase{"RiffSizePastEnd", NoEdit, SetSize("AVI ", 0x7FFFFFF0, true)},
        MalformedCase{
            "RiffSizeOneTooMany", NoEdit,
            [](Bytes& f) { avi::PutLe32(f.data() + 4, static_cast<uint32_t>(f.size() - 7)); }},
        MalformedCase{"HeaderListPastEnd", NoEdit, SetSize("hdrl", 0xFFFFFFFF, true)},
        MalformedCase{"MainHeaderCutShort", NoEdit, SetSize("avih", 10, false)},
        MalformedCase{"StreamFormatPastItsList", NoEdit, SetSize("strf", 0x1000, false)},
        MalformedCase{"MoviePastEnd", NoEdit, SetSize("movi", 0xFFFFFFF0, true)},
        MalformedCase{"FramePastEnd", NoEdit, SetSize("00db", 0xFFFFFFFF, false)}),
    testing::CaseName());

// ---- Writer refusals ----

struct RefusalCase {
  const char* name;
  AviEncoding encoding;
  std::function<void(AviAnimation&)> edit;
};

class WriterRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(WriterRefusalTest, ThrowsInvalidArgument) {
  // Starts with as many colours as a palette can hold, so the refusal comes from the edit.
  AviAnimation animation = ColourfulAnimation(256);
  GetParam().edit(animation);
  EXPECT_THROW(WriteAvi(animation, GetParam().encoding), std::invalid_argument);
}

void AddColour257(AviAnimation& a) {
  // No single frame has more than 256 colours here, so a refusal shows that colours are counted
  // over the whole animation, which shares one palette.
  a.frames.push_back({std::vector<uint32_t>(400, Colour(256))});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriterRefusalTest,
    ::testing::Values(
        RefusalCase{"Paletted8With257Colours", AviEncoding::kPaletted8, AddColour257},
        RefusalCase{"Rle8With257Colours", AviEncoding::kRle8, AddColour257},
        RefusalCase{"NoFrames", AviEncoding::kRgb24, [](AviAnimation& a) { a.frames.clear(); }},
        RefusalCase{"FrameTooSmall", AviEncoding::kRgb24,
                    [](AviAnimation& a) { a.frames[0].pixels.pop_back(); }},
        RefusalCase{"ZeroWidth", AviEncoding::kRgb24, [](AviAnimation& a) { a.width = 0; }},
        RefusalCase{"HeightPast4096", AviEncoding::kRle8, [](AviAnimation& a) { a.height = 4097; }},
        RefusalCase{"ZeroFrameTime", AviEncoding::kRgb24,
                    [](AviAnimation& a) { a.microseconds_per_frame = 0; }},
        RefusalCase{"FrameTimePast32Bits", AviEncoding::kRgb24,
                    [](AviAnimation& a) { a.microseconds_per_frame = int64_t{1} << 32; }}),
    testing::CaseName());

TEST(AviWriterTest, PaletteMessageNamesTheLimit) {
  AviAnimation animation = ColourfulAnimation(256);
  AddColour257(animation);
  try {
    WriteAvi(animation, AviEncoding::kPaletted8);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find("256 colours"), std::string::npos) << error.what();
  }
}

TEST(AviWriterTest, ColoursDifferingOnlyInTheTopByteShareAPaletteEntry) {
  AviAnimation animation = ColourfulAnimation(256);
  AviFrame same_colours = animation.frames[0];
  // Counted with the top byte, the two frames would have 512 colours and WriteAvi would throw.
  for (uint32_t& pixel : same_colours.pixels) pixel |= 0xFF000000;
  animation.frames.push_back(same_colours);
  ExpectSameAnimation(ReadAvi(WriteAvi(animation, AviEncoding::kRle8)), animation);
}

}  // namespace
}  // namespace quorvex
