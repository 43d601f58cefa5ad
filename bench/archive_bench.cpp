// Deflate and inflate throughput of the archive engine against raw zlib on the
// same data, so that the engine's own cost shows as the difference:
//
//   EngineDeflate  AddFromStream at level 9 into a new archive file
//   ZlibDeflate    deflateInit2(9, raw) over the whole input, plus its CRC-32
//   EngineInflate  ExtractToStream of that entry into memory
//   ZlibInflate    inflateInit2(raw) into one buffer, plus its CRC-32
//
// Each on 4 MiB of real text (the licence texts of the base system) and of
// real binary data (coreutils programs), repeated to size. Build in Release or
// RelWithDebInfo and run:
//
//   build/bench/archive_bench --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true
//
// The archive file goes to the system's temporary folder (TMPDIR).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/zip_reader.h"
#include "archive/zip_writer.h"
#include "platform/memory_stream.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace quorvex {
namespace {

constexpr size_t kCorpusSize = 4 << 20;
constexpr int kLevel = 9;
constexpr const char* kEntryName = "data.bin";

enum class Corpus { kText, kBinary };

// The files, concatenated and repeated up to kCorpusSize.
std::vector<uint8_t> Concatenated(const std::vector<std::string>& files) {
  std::vector<uint8_t> data;
  while (data.size() < kCorpusSize) {
    for (const std::string& file : files) {
      const std::vector<uint8_t> bytes = testing::ReadFileBytes(file);
      data.insert(data.end(), bytes.begin(), bytes.end());
    }
  }
  data.resize(kCorpusSize);
  return data;
}

const std::vector<uint8_t>& Data(Corpus corpus) {
  static const std::vector<uint8_t> text =
      Concatenated({"/usr/share/common-licenses/Apache-2.0", "/usr/share/common-licenses/Artistic",
                    "/usr/share/common-licenses/BSD", "/usr/share/common-licenses/CC0-1.0",
                    "/usr/share/common-licenses/GFDL-1.3", "/usr/share/common-licenses/GPL-2",
                    "/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/LGPL-2.1",
                    "/usr/share/common-licenses/MPL-1.1", "/usr/share/common-licenses/MPL-2.0"});
  static const std::vector<uint8_t> binary =
      Concatenated({"/usr/bin/ls", "/usr/bin/cp", "/usr/bin/sort", "/usr/bin/date", "/usr/bin/du",
                    "/usr/bin/dd", "/usr/bin/cat"});
  return corpus == Corpus::kText ? text : binary;
}

// A raw deflate stream of `data`, as the archive stores it.
std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out(compressBound(static_cast<uLong>(data.size())));
  z_stream z{};
  deflateInit2(&z, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (result != Z_STREAM_END) out.clear();
  return out;
}

void SetThroughput(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void EngineDeflate(benchmark::State& state, Corpus corpus) {
  const std::vector<uint8_t>& data = Data(corpus);
  const testing::TempDir dir;
  const std::string archive = (dir / "bench.zip").string();
  MemoryStream source{std::span<const uint8_t>(data)};
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(archive);
    state.ResumeTiming();
    TZipWriter writer;
    writer.SetZipName(archive);
    writer.PackLevel = kLevel;
    if (writer.AddFromStream(&source, kEntryName) != 1) state.SkipWithError("not written");
  }
  SetThroughput(state, data.size());
}

void ZlibDeflate(benchmark::State& state, Corpus corpus) {
  const std::vector<uint8_t>& data = Data(corpus);
  std::vector<uint8_t> out(compressBound(static_cast<uLong>(data.size())));
  for (auto _ : state) {
    z_stream z{};
    deflateInit2(&z, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("deflate failed");
    deflateEnd(&z);
    benchmark::DoNotOptimize(crc32(0, data.data(), static_cast<uInt>(data.size())));
  }
  SetThroughput(state, data.size());
}

void EngineInflate(benchmark::State& state, Corpus corpus) {
  const std::vector<uint8_t>& data = Data(corpus);
  const testing::TempDir dir;
  const std::string archive = (dir / "bench.zip").string();
  {
    MemoryStream source{std::span<const uint8_t>(data)};
    TZipWriter writer;
    writer.SetZipName(archive);
    writer.PackLevel = kLevel;
    writer.AddFromStream(&source, kEntryName);
  }
  TZipReader reader;
  reader.SetZipName(archive);
  MemoryStream out;
  for (auto _ : state) {
    out.Clear();
    if (reader.ExtractToStream(&out, kEntryName) != 1) state.SkipWithError("not extracted");
  }
  if (out.Bytes() != data) state.SkipWithError("extracted bytes differ");
  SetThroughput(state, data.size());
}

void ZlibInflate(benchmark::State& state, Corpus corpus) {
  const std::vector<uint8_t>& data = Data(corpus);
  std::vector<uint8_t> packed = RawDeflate(data);
  std::vector<uint8_t> out(data.size());
  for (auto _ : state) {
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = packed.data();
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
    inflateEnd(&z);
    benchmark::DoNotOptimize(crc32(0, out.data(), static_cast<uInt>(out.size())));
  }
  if (out != data) state.SkipWithError("inflated bytes differ");
  SetThroughput(state, data.size());
}

BENCHMARK_CAPTURE(EngineDeflate, Text, Corpus::kText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ZlibDeflate, Text, Corpus::kText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineDeflate, Binary, Corpus::kBinary)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ZlibDeflate, Binary, Corpus::kBinary)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineInflate, Text, Corpus::kText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ZlibInflate, Text, Corpus::kText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineInflate, Binary, Corpus::kBinary)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ZlibInflate, Binary, Corpus::kBinary)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvex

BENCHMARK_MAIN();
