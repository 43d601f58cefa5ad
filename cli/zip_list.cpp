// quorvexc zip list: the entries of an archive, as text or as JSON.
#include <cstdio>
#include <ctime>

#include "archive/aes_extra_field.h"
#include "archive/dos_time.h"
#include "archive/stored_name.h"
#include "archive/zip_format.h"
#include "cli/json.h"
#include "cli/terminal_text.h"
#include "cli/zip_invocation.h"

namespace quorvex {
namespace {

std::string Hex(const char* format, uint32_t value) {
  char text[11];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(value));
  return text;
}

std::string MethodName(uint16_t method) {
  switch (method) {
    case zip_format::kMethodStored:
      return "stored";
    case zip_format::kMethodDeflated:
      return "deflated";
    default:
      return "method " + std::to_string(method);
  }
}

// The method the entry's data is compressed with: for the strong cipher, the
// one its extra field names.
uint16_t CompressionOf(const TZipHeaderInfo& entry) {
  return entry.CompressionMethod == kAesMethod && entry.Aes ? entry.Aes->method
                                                            : entry.CompressionMethod;
}

// How the entry is encrypted: "none", "zipcrypto" (the traditional cipher)
// or "aes128", "aes192", "aes256".
std::string CipherName(const TZipHeaderInfo& entry) {
  if (!entry.Encrypted()) return "none";
  if (entry.CompressionMethod != kAesMethod) return "zipcrypto";
  if (!entry.Aes || entry.Aes->strength < 1 || entry.Aes->strength > 3) return "aes";
  return "aes" + std::to_string(64 + 64 * entry.Aes->strength);
}

// The entry's time in local time, "YYYY-MM-DD HH:MM:SS". A value that names
// no real moment (say, the 31st of February) shows its fields as they are.
std::string EntryTime(uint32_t dos_date_time) {
  char text[32];
  std::tm local{};
  const std::optional<std::time_t> time = TimeFromDosDateTime(dos_date_time);
  if (time && localtime_r(&*time, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  } else {
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (dos_date_time >> 25),
                  (dos_date_time >> 21) & 0x0F, (dos_date_time >> 16) & 0x1F,
                  (dos_date_time >> 11) & 0x1F, (dos_date_time >> 5) & 0x3F,
                  (dos_date_time & 0x1F) * 2);
  }
  return text;
}

// The entry's line; its name shown escaped on a terminal, and as it is for a
// script.
void WriteLine(const TZipHeaderInfo& entry, bool terminal, std::ostream& out) {
  out << ListedName(StoredNameToDisk(entry.StoredName()), terminal) << '\t'
      << entry.UncompressedSize << '\t' << entry.CompressedSize << '\t'
      << MethodName(CompressionOf(entry)) << '\t' << Hex("%08x", entry.Crc32) << '\t'
      << Hex("0x%04x", entry.GeneralFlags) << '\t' << EntryTime(entry.DosDateTime) << '\n';
}

void WriteJsonObject(const TZipHeaderInfo& entry, std::ostream& out) {
  out << "{\"name\":" << JsonString(StoredNameToDisk(entry.StoredName()))
      << ",\"size\":" << entry.UncompressedSize << ",\"csize\":" << entry.CompressedSize
      << ",\"method\":" << entry.CompressionMethod << ",\"crc\":\"" << Hex("%08x", entry.Crc32)
      << "\",\"flags\":" << entry.GeneralFlags
      << ",\"encrypted\":" << (entry.Encrypted() ? "true" : "false") << ",\"cipher\":\""
      << CipherName(entry) << "\",\"time\":\"" << EntryTime(entry.DosDateTime)
      << "\",\"offset\":" << entry.LocalHeaderOffset << '}';
}

}  // namespace

void RunZipList(const ZipInvocation& call) {
  TZipReader reader;
  call.PrepareReader(reader);
  reader.OpenArchive();
  const bool json = call.arguments.Has("json");
  const bool terminal = IsTerminal(call.out);
  if (json) call.out << '[';
  for (int i = 0; i < reader.EntryCount(); ++i) {
    if (json) {
      call.out << (i == 0 ? "\n  " : ",\n  ");
      WriteJsonObject(reader.Entry(i), call.out);
    } else {
      WriteLine(reader.Entry(i), terminal, call.out);
    }
  }
  if (json) call.out << (reader.EntryCount() == 0 ? "]\n" : "\n]\n");
}

}  // namespace quorvex
