/*
 * Cuts the number of colours in a picture in three passes: count the pixels of each colour, divide
 * the colours into boxes, then replace each pixel by the palette colour nearest to it. The boxes
 * are index ranges into one shared list of colours, which MedianCut sorts in place piece by piece.
 * The result stays a 32-bit image; the palette itself is not handed out.
 */
#include "tools/art/colour_reduction.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

namespace quorvex::art {
namespace {

struct Weighted {
  std::array<int, 3> rgb;
  int64_t count;
};

// A run of colours of the working list that becomes one palette entry.
struct Box {
  // Half open. The boxes never overlap, so sorting the range of one leaves the others intact.
  size_t begin, end;
  int longest_channel = 0;
  int extent = 0;  // the range of the longest channel
};

// On a tie the earlier channel wins: ranges of 40, 90 and 90 give green with extent 90. An extent
// of 0 means a single colour, since the list holds no duplicates.
void Measure(const std::vector<Weighted>& colours, Box& box) {
  std::array<int, 3> low{255, 255, 255}, high{0, 0, 0};
  for (size_t i = box.begin; i < box.end; ++i) {
    for (int c = 0; c < 3; ++c) {
      low[c] = std::min(low[c], colours[i].rgb[c]);
      high[c] = std::max(high[c], colours[i].rgb[c]);
    }
  }
  box.extent = -1;
  for (int c = 0; c < 3; ++c) {
    if (high[c] - low[c] > box.extent) box.extent = high[c] - low[c], box.longest_channel = c;
  }
}

// Weighted by pixel count and rounded to nearest: one pixel of red 10 and three of red 20 give (70
// + 2) / 4 = 18. A box must not be empty, or the total would be zero.
QRgb Average(const std::vector<Weighted>& colours, const Box& box) {
  std::array<int64_t, 3> sum{};
  int64_t total = 0;
  for (size_t i = box.begin; i < box.end; ++i) {
    for (int c = 0; c < 3; ++c) sum[c] += colours[i].rgb[c] * colours[i].count;
    total += colours[i].count;
  }
  return qRgb(static_cast<int>((sum[0] + total / 2) / total),
              static_cast<int>((sum[1] + total / 2) / total),
              static_cast<int>((sum[2] + total / 2) / total));
}

std::vector<QRgb> MedianCut(std::vector<Weighted>& colours, int max_colours) {
  std::vector<Box> boxes{{0, colours.size()}};
  Measure(colours, boxes.front());
  while (static_cast<int>(boxes.size()) < max_colours) {
    // Split the box with the widest spread at its weighted median.
    auto widest = std::max_element(boxes.begin(), boxes.end(),
                                   [](const Box& a, const Box& b) { return a.extent < b.extent; });
    // Each box is down to one colour, so the palette may end up smaller than asked.
    if (widest->extent <= 0) break;
    Box& box = *widest;
    const int channel = box.longest_channel;
    std::sort(colours.begin() + static_cast<std::ptrdiff_t>(box.begin),
              colours.begin() + static_cast<std::ptrdiff_t>(box.end),
              [channel](const Weighted& a, const Weighted& b) {
                return a.rgb[channel] < b.rgb[channel];
              });
    int64_t total = 0;
    for (size_t i = box.begin; i < box.end; ++i) total += colours[i].count;
    size_t split = box.begin + 1;
    // Stops once the lower part holds half the pixels, but leaves at least one colour for the
    // upper. Counts 5, 1, 1, 1 split after the first colour, and 1, 1, 1, 5 after the third.
    for (int64_t seen = colours[box.begin].count; split < box.end - 1 && seen * 2 < total; ++split)
      seen += colours[split].count;
    Box upper{split, box.end};
    box.end = split;
    Measure(colours, box);
    Measure(colours, upper);
    // Must come last, as growing the vector can leave `box` dangling.
    boxes.push_back(upper);
  }
  std::vector<QRgb> palette;
  for (const Box& box : boxes) palette.push_back(Average(colours, box));
  return palette;
}

QRgb Nearest(const std::vector<QRgb>& palette, QRgb colour) {
  QRgb best = palette.front();
  int best_distance = std::numeric_limits<int>::max();
  for (QRgb candidate : palette) {
    const int dr = qRed(candidate) - qRed(colour), dg = qGreen(candidate) - qGreen(colour),
              db = qBlue(candidate) - qBlue(colour);
    // Green weighs most and blue least. The largest value, 9 * 255 * 255 = 585225, fits an int.
    const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    if (distance < best_distance) best_distance = distance, best = candidate;
  }
  return best;
}

}  // namespace

QImage ReduceColours(const QImage& picture, int max_colours) {
  QImage reduced = picture.convertToFormat(QImage::Format_RGB32);
  std::unordered_map<QRgb, int64_t> histogram;
  for (int y = 0; y < reduced.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(reduced.constScanLine(y));
    // The top byte of an RGB32 pixel carries no colour; forcing it to one value keeps equal
    // colours under one key, here and in the lookup below.
    for (int x = 0; x < reduced.width(); ++x) ++histogram[row[x] | 0xFF000000u];
  }
  std::vector<Weighted> colours;
  for (const auto& [colour, count] : histogram)
    colours.push_back({{qRed(colour), qGreen(colour), qBlue(colour)}, count});
  if (static_cast<int>(colours.size()) <= max_colours) return reduced;

  const std::vector<QRgb> palette = MedianCut(colours, max_colours);
  // Remembers each answer, so the palette is searched once per distinct colour and not once per
  // pixel.
  std::unordered_map<QRgb, QRgb> mapped;
  for (int y = 0; y < reduced.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(reduced.scanLine(y));
    for (int x = 0; x < reduced.width(); ++x) {
      const QRgb colour = row[x] | 0xFF000000u;
      auto found = mapped.find(colour);
      if (found == mapped.end()) found = mapped.emplace(colour, Nearest(palette, colour)).first;
      row[x] = found->second;
    }
  }
  return reduced;
}

}  // namespace quorvex::art
