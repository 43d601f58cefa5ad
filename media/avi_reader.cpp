#include "media/avi_reader.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

namespace quorvex {
namespace {

using Bytes = std::span<const uint8_t>;
using avi::GetLe16;
using avi::GetLe32;

// Decoded pixels over all frames; more than this is not a small animation and
// would only exhaust memory.
constexpr size_t kMaxDecodedPixels = size_t{1} << 26;
// Files past this size are refused before they are read.
constexpr uintmax_t kMaxFileSize = uintmax_t{1} << 28;

void Require(bool ok) {
  if (!ok) throw AviError();
}

struct Chunk {
  uint32_t id;
  Bytes body;
};

// Takes the next chunk and its pad byte off the front of `rest`.
Chunk NextChunk(Bytes& rest) {
  Require(rest.size() >= avi::kChunkHeaderSize);  // Chunk header cut short.
  const uint32_t id = GetLe32(rest.data());
  const size_t size = GetLe32(rest.data() + 4);
  rest = rest.subspan(avi::kChunkHeaderSize);
  Require(size <= rest.size());  // Body runs past its container.
  const Chunk chunk{id, rest.first(size)};
  // A chunk that ends its container may go without its pad byte.
  rest = rest.subspan(std::min(size + (size & 1), rest.size()));
  return chunk;
}

bool IsList(const Chunk& chunk, uint32_t type) {
  return chunk.id == avi::kList && chunk.body.size() >= 4 && GetLe32(chunk.body.data()) == type;
}

// The chunks of a LIST, after its type.
Bytes ListItems(const Chunk& list) { return list.body.subspan(4); }

struct Header {
  bool has_main = false;
  bool has_stream = false;
  uint32_t main_microseconds = 0;  // avih; zero means "use the stream's rate".
  uint32_t scale = 0;
  uint32_t rate = 0;
  int width = 0;
  int height = 0;
  bool top_down = false;
  int bits_per_pixel = 0;
  uint32_t compression = 0;
  std::array<uint32_t, 256> palette{};  // Entries the file leaves out are black.
};

void ParseStreamHeader(Bytes body, Header& header) {
  Require(body.size() >= 28);                   // Too short to hold the type, scale and rate.
  Require(GetLe32(body.data()) == avi::kVids);  // Stream 0 is not video.
  header.scale = GetLe32(body.data() + 20);
  header.rate = GetLe32(body.data() + 24);
}

void ParseStreamFormat(Bytes body, Header& header) {
  Require(body.size() >= avi::kBitmapHeaderSize);  // No room for BITMAPINFOHEADER.
  const uint32_t header_size = GetLe32(body.data());
  Require(header_size >= avi::kBitmapHeaderSize && header_size <= body.size());
  const int64_t width = static_cast<int32_t>(GetLe32(body.data() + 4));
  const int64_t height = static_cast<int32_t>(GetLe32(body.data() + 8));
  Require(width >= 1 && width <= avi::kMaxDimension);
  Require(height != 0 && std::abs(height) <= avi::kMaxDimension);
  header.width = static_cast<int>(width);
  header.height = static_cast<int>(std::abs(height));
  header.top_down = height < 0;
  header.bits_per_pixel = GetLe16(body.data() + 14);
  header.compression = GetLe32(body.data() + 16);
  const bool rgb = header.compression == avi::kCompressionRgb &&
                   (header.bits_per_pixel == 8 || header.bits_per_pixel == 24);
  const bool rle8 = header.compression == avi::kCompressionRle8 && header.bits_per_pixel == 8;
  Require(rgb || rle8);  // Unsupported compression or depth.
  if (header.bits_per_pixel != 8) return;
  const uint32_t colours_used = GetLe32(body.data() + 32);
  const size_t colours = colours_used == 0 ? 256 : colours_used;
  Require(colours <= 256);  // More entries than 8-bit pixels can name.
  const Bytes palette = body.subspan(header_size);
  Require(palette.size() >= colours * 4);  // Palette runs past the chunk.
  for (size_t i = 0; i < colours; ++i) {
    const uint8_t* entry = palette.data() + i * 4;  // Blue, green, red, reserved.
    header.palette[i] = (uint32_t{entry[2]} << 16) | (uint32_t{entry[1]} << 8) | entry[0];
  }
}

void ParseStreamList(Bytes items, Header& header) {
  bool has_strh = false;
  bool has_strf = false;
  while (!items.empty()) {
    const Chunk chunk = NextChunk(items);
    if (chunk.id == avi::kStrh && !has_strh) {
      ParseStreamHeader(chunk.body, header);
      has_strh = true;
    } else if (chunk.id == avi::kStrf && !has_strf) {
      ParseStreamFormat(chunk.body, header);
      has_strf = true;
    }
  }
  Require(has_strh && has_strf);  // Stream without header or format.
}

// Reads avih and the first stream list, which describes stream 0.
void ParseHeaderList(Bytes items, Header& header) {
  while (!items.empty()) {
    const Chunk chunk = NextChunk(items);
    if (chunk.id == avi::kAvih) {
      Require(chunk.body.size() >= avi::kMainHeaderSize);  // avih cut short.
      header.main_microseconds = GetLe32(chunk.body.data());
      header.has_main = true;
    } else if (IsList(chunk, avi::kStrl) && !header.has_stream) {
      ParseStreamList(ListItems(chunk), header);
      header.has_stream = true;
    }
  }
}

// Collects the bodies of stream 0's frame chunks; 'rec ' lists are opened one
// level deep.
void CollectFrames(Bytes items, bool in_record, std::vector<Bytes>& frames) {
  while (!items.empty()) {
    const Chunk chunk = NextChunk(items);
    if (chunk.id == avi::kUncompressedFrame || chunk.id == avi::kCompressedFrame) {
      frames.push_back(chunk.body);
    } else if (!in_record && IsList(chunk, avi::kRec)) {
      CollectFrames(ListItems(chunk), true, frames);
    }
  }
}

int64_t MicrosecondsPerFrame(const Header& header) {
  if (header.main_microseconds != 0) return header.main_microseconds;
  Require(header.rate != 0);  // Neither avih nor the stream gives a frame time.
  const int64_t microseconds =
      (int64_t{1000000} * header.scale + header.rate / 2) / int64_t{header.rate};
  Require(microseconds > 0);
  return microseconds;
}

// Output row of DIB line `line` (lines count in storage order).
size_t OutputRow(const Header& header, int64_t line) {
  return static_cast<size_t>(header.top_down ? line : header.height - 1 - line);
}

void DecodeUncompressed(Bytes data, const Header& header, std::vector<uint32_t>& pixels) {
  const size_t stride = avi::RowStride(header.width, header.bits_per_pixel);
  Require(data.size() >= stride * static_cast<size_t>(header.height));  // Frame cut short.
  const size_t width = static_cast<size_t>(header.width);
  for (int line = 0; line < header.height; ++line) {
    const uint8_t* source = data.data() + static_cast<size_t>(line) * stride;
    uint32_t* target = pixels.data() + OutputRow(header, line) * width;
    for (size_t x = 0; x < width; ++x) {
      if (header.bits_per_pixel == 8) {
        target[x] = header.palette[source[x]];
      } else {
        const uint8_t* bgr = source + x * 3;
        target[x] = (uint32_t{bgr[2]} << 16) | (uint32_t{bgr[1]} << 8) | bgr[0];
      }
    }
  }
}

// Draws RLE8 data onto `canvas` (palette indices, top row first). Pixels
// outside the picture are dropped; data that ends without an end-of-bitmap
// code ends the frame.
void DecodeRle8(Bytes data, const Header& header, std::vector<uint8_t>& canvas) {
  int64_t x = 0;
  int64_t line = 0;
  const auto put = [&](uint8_t index) {
    if (x < header.width && line < header.height) {
      canvas[OutputRow(header, line) * static_cast<size_t>(header.width) + static_cast<size_t>(x)] =
          index;
    }
    ++x;
  };
  size_t pos = 0;
  while (data.size() - pos >= 2) {
    const uint8_t count = data[pos];
    const uint8_t code = data[pos + 1];
    pos += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(code);
    } else if (code == avi::kRleEndOfLine) {
      x = 0;
      ++line;
    } else if (code == avi::kRleEndOfBitmap) {
      return;
    } else if (code == avi::kRleDelta) {
      Require(data.size() - pos >= 2);  // Delta without its offsets.
      x += data[pos];
      line += data[pos + 1];
      pos += 2;
    } else {
      const size_t padded = code + (code & 1u);  // Absolute runs keep word alignment.
      Require(data.size() - pos >= padded);      // Absolute run past the frame.
      for (size_t i = 0; i < code; ++i) put(data[pos + i]);
      pos += padded;
    }
  }
}

}  // namespace

AviAnimation ReadAvi(std::span<const uint8_t> bytes) {
  Bytes rest = bytes;
  const Chunk riff = NextChunk(rest);
  Require(riff.id == avi::kRiff && riff.body.size() >= 4 && GetLe32(riff.body.data()) == avi::kAvi);
  Header header;
  std::vector<Bytes> frame_data;
  Bytes items = riff.body.subspan(4);
  while (!items.empty()) {
    const Chunk chunk = NextChunk(items);
    if (IsList(chunk, avi::kHdrl)) {
      ParseHeaderList(ListItems(chunk), header);
    } else if (IsList(chunk, avi::kMovi)) {
      CollectFrames(ListItems(chunk), false, frame_data);
    }
  }
  Require(header.has_main && header.has_stream);  // No usable header list.
  Require(!frame_data.empty());                   // No frames.
  const size_t area = static_cast<size_t>(header.width) * static_cast<size_t>(header.height);
  Require(frame_data.size() <= kMaxDecodedPixels / area);  // Too much to decode.

  AviAnimation animation;
  animation.width = header.width;
  animation.height = header.height;
  animation.microseconds_per_frame = MicrosecondsPerFrame(header);
  std::vector<uint8_t> canvas(area, 0);
  for (const Bytes data : frame_data) {
    AviFrame& frame = animation.frames.emplace_back();
    frame.pixels.resize(area);
    if (header.compression == avi::kCompressionRgb) {
      DecodeUncompressed(data, header, frame.pixels);
      continue;
    }
    DecodeRle8(data, header, canvas);
    std::transform(canvas.begin(), canvas.end(), frame.pixels.begin(),
                   [&header](uint8_t index) { return header.palette[index]; });
  }
  return animation;
}

AviAnimation ReadAviFile(const std::filesystem::path& path) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  Require(!error && size <= kMaxFileSize);
  std::ifstream in(path, std::ios::binary);
  Require(in.is_open());
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  Require(static_cast<uintmax_t>(in.gcount()) == size);
  return ReadAvi(bytes);
}

}  // namespace quorvex
