// Throughput of the strong entry cipher (AES-256 in the AE-2 form) against
// Nettle used directly on the same buffer, so that the engine's own cost shows
// as the difference:
//
//   RawNettleCtr      Nettle's ctr_crypt with aes256_encrypt, then hmac_sha1
//                     over the result: the work the format asks for
//   RawCtrOnly        the counter mode of RawNettleCtr alone
//   RawHmacOnly       the HMAC-SHA1 of RawNettleCtr alone
//   EngineEncrypt     ZipAesCipher::Encrypt over the buffer, then AuthCode()
//   EngineDecrypt     ZipAesCipher::Decrypt over the buffer, then AuthCode()
//   EngineEntryWrite  TZipWriter::AddFromStream of the buffer, stored (level
//                     0), into a new archive file: with a password and the
//                     AES-256 cipher, and with no password
//   EngineEntryRead   TZipReader::ExtractToStream of that entry into memory,
//                     with its password, and of the entry with none
//   KeyDerivation     constructing ZipAesKeys (PBKDF2-HMAC-SHA1, 1000
//                     rounds), which every encrypted entry pays once
//
// The buffer is 4 MiB of pseudo-random bytes (fixed seed): the cipher's speed
// does not depend on what it encrypts, and stored entries are not compressed.
// The keys are derived once, outside the timed loops; the AES key schedule
// and the HMAC key are set in every iteration by the engine and by the raw
// baseline alike.
//
// The raw baseline: the engine's counter is little-endian, which Nettle's
// counter mode does not offer (its counter is big-endian). ctr_crypt is still
// the fairest raw speed: it does per block what the engine does (write the
// counter blocks into a buffer, encrypt them in batches, xor the keystream
// into the data), only in Nettle's own tuned loop, and the byte order of the
// counter does not change that work. The engine's output is not comparable
// with it, so RawNettleCtr checks nothing; the engine benchmarks check the
// round trip instead.
//
// The entry benchmarks include the key derivation of the entry (the writer
// draws a new salt for each). Bytes per second are of CPU time, the library's
// default, so waiting for the archive file to reach the disk does not count.
//
// Build in Release or RelWithDebInfo and run:
//
//   build/bench/aes_bench --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true
//
// The archive files go to the system's temporary folder (TMPDIR).
#include <benchmark/benchmark.h>
#include <nettle/aes.h>
#include <nettle/ctr.h>
#include <nettle/hmac.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "archive/zip_aes.h"
#include "archive/zip_reader.h"
#include "archive/zip_writer.h"
#include "platform/memory_stream.h"
#include "tests/support/temp_dir.h"

namespace quorvex {
namespace {

constexpr size_t kDataSize = 4 << 20;
constexpr const char* kEntryName = "data.bin";
constexpr const char* kPassword = "bench-password";
constexpr std::array<uint8_t, kAesSaltSize> kSalt = {
    0x3c, 0x91, 0x07, 0xe4, 0x5a, 0x22, 0xd8, 0x6f, 0xb1, 0x10, 0x4e, 0x97, 0x2d, 0xc3, 0x68, 0xfa};

enum class Protection { kAes256, kNone };

const std::vector<uint8_t>& Data() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> bytes(kDataSize);
    std::mt19937_64 random(20240611);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
  }();
  return data;
}

const ZipAesKeys& Keys() {
  static const ZipAesKeys keys(kPassword, kSalt);
  return keys;
}

void SetThroughput(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// Nettle's counter mode over `bytes`, in place, from the counter block 1.
void RawCtr(aes256_ctx& aes, std::span<uint8_t> bytes) {
  std::array<uint8_t, AES_BLOCK_SIZE> counter{};
  counter.back() = 1;
  ctr_crypt(&aes, reinterpret_cast<nettle_cipher_func*>(aes256_encrypt), AES_BLOCK_SIZE,
            counter.data(), bytes.size(), bytes.data(), bytes.data());
}

void RawNettleCtr(benchmark::State& state) {
  std::vector<uint8_t> buffer = Data();
  std::array<uint8_t, kAesAuthCodeSize> code{};
  for (auto _ : state) {
    aes256_ctx aes;
    hmac_sha1_ctx hmac;
    aes256_set_encrypt_key(&aes, Keys().EncryptionKey().data());
    hmac_sha1_set_key(&hmac, kAesKeySize, Keys().AuthenticationKey().data());
    RawCtr(aes, buffer);
    hmac_sha1_update(&hmac, buffer.size(), buffer.data());
    hmac_sha1_digest(&hmac, code.size(), code.data());
    benchmark::DoNotOptimize(code);
  }
  SetThroughput(state, buffer.size());
}

void RawCtrOnly(benchmark::State& state) {
  std::vector<uint8_t> buffer = Data();
  for (auto _ : state) {
    aes256_ctx aes;
    aes256_set_encrypt_key(&aes, Keys().EncryptionKey().data());
    RawCtr(aes, buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  SetThroughput(state, buffer.size());
}

void RawHmacOnly(benchmark::State& state) {
  const std::vector<uint8_t>& data = Data();
  std::array<uint8_t, kAesAuthCodeSize> code{};
  for (auto _ : state) {
    hmac_sha1_ctx hmac;
    hmac_sha1_set_key(&hmac, kAesKeySize, Keys().AuthenticationKey().data());
    hmac_sha1_update(&hmac, data.size(), data.data());
    hmac_sha1_digest(&hmac, code.size(), code.data());
    benchmark::DoNotOptimize(code);
  }
  SetThroughput(state, data.size());
}

// Whether the engine's encryption of the data decrypts to the data, with a
// matching code: the engine benchmarks time real work.
bool RoundTrips() {
  std::vector<uint8_t> buffer = Data();
  ZipAesCipher encrypt(Keys());
  encrypt.Encrypt(buffer);
  const std::array<uint8_t, kAesAuthCodeSize> code = encrypt.AuthCode();
  ZipAesCipher decrypt(Keys());
  decrypt.Decrypt(buffer);
  return decrypt.AuthCodeMatches(code) && buffer == Data();
}

// Encrypts or decrypts the buffer in place in every iteration (the result of
// one iteration is the input of the next, which costs the cipher the same).
void EngineCrypt(benchmark::State& state, bool decrypt) {
  if (!RoundTrips()) {
    state.SkipWithError("the cipher does not round-trip");
    return;
  }
  std::vector<uint8_t> buffer = Data();
  for (auto _ : state) {
    ZipAesCipher cipher(Keys());
    if (decrypt) {
      cipher.Decrypt(buffer);
    } else {
      cipher.Encrypt(buffer);
    }
    benchmark::DoNotOptimize(cipher.AuthCode());
  }
  SetThroughput(state, buffer.size());
}

void EngineEncrypt(benchmark::State& state) { EngineCrypt(state, false); }
void EngineDecrypt(benchmark::State& state) { EngineCrypt(state, true); }

// Writes `data` as the one entry of a new archive at `archive`.
bool WriteEntry(const std::string& archive, Protection protection) {
  MemoryStream source{std::span<const uint8_t>(Data())};
  TZipWriter writer;
  writer.SetZipName(archive);
  writer.PackLevel = 0;
  if (protection == Protection::kAes256) {
    writer.Password = kPassword;
    writer.Cipher = EntryCipher::kAes256;
  }
  return writer.AddFromStream(&source, kEntryName) == 1;
}

void EngineEntryWrite(benchmark::State& state, Protection protection) {
  const testing::TempDir dir;
  const std::string archive = (dir / "bench.zip").string();
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(archive);
    state.ResumeTiming();
    if (!WriteEntry(archive, protection)) state.SkipWithError("not written");
  }
  TZipReader reader;
  reader.SetZipName(archive);
  reader.OpenArchive();
  const bool aes = reader.EntryCount() == 1 && reader.Entry(0).Aes.has_value();
  if (aes != (protection == Protection::kAes256)) state.SkipWithError("not the cipher asked for");
  SetThroughput(state, Data().size());
}

void EngineEntryRead(benchmark::State& state, Protection protection) {
  const testing::TempDir dir;
  const std::string archive = (dir / "bench.zip").string();
  if (!WriteEntry(archive, protection)) {
    state.SkipWithError("not written");
    return;
  }
  TZipReader reader;
  reader.SetZipName(archive);
  if (protection == Protection::kAes256) reader.Password = kPassword;
  MemoryStream out;
  for (auto _ : state) {
    out.Clear();
    if (reader.ExtractToStream(&out, kEntryName) != 1) state.SkipWithError("not extracted");
  }
  if (out.Bytes() != Data()) state.SkipWithError("extracted bytes differ");
  SetThroughput(state, Data().size());
}

void KeyDerivation(benchmark::State& state) {
  for (auto _ : state) {
    const ZipAesKeys keys(kPassword, kSalt);
    benchmark::DoNotOptimize(keys.Verifier().data());
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(RawNettleCtr)->Unit(benchmark::kMillisecond);
BENCHMARK(RawCtrOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(RawHmacOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineEncrypt)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineDecrypt)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineEntryWrite, Aes256, Protection::kAes256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineEntryWrite, NoPassword, Protection::kNone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineEntryRead, Aes256, Protection::kAes256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EngineEntryRead, NoPassword, Protection::kNone)->Unit(benchmark::kMillisecond);
BENCHMARK(KeyDerivation)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorvex

BENCHMARK_MAIN();
