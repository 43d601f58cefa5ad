/*
 * Opens a site stored as an archive, alone or behind a program, and refuses it unless its
 * structure is consistent. The constructor first checks the directory against the end record and
 * the local headers and fills entries_, then sets the control entries apart and indexes the rest
 * in by_key_ by NameKey. Both steps throw on trouble, so a constructed object has passed them.
 * File contents are checked later, by Intact, which remembers its answer for each entry. Pointers
 * and indexes into entries_ are kept, so it must not change after construction.
 */
#include "viewer/site_archive.h"

#include <exception>
#include <unordered_set>

#include "archive/aes_extra_field.h"
#include "archive/byte_order.h"
#include "archive/signatures.h"
#include "archive/stored_name.h"
#include "archive/zip_format.h"
#include "archive/zip_reader.h"
#include "viewer/entry_data.h"
#include "viewer/name_lookup.h"
#include "viewer/site_settings.h"

namespace quorvex::viewer {
namespace {

using zip_format::kEndRecordSize;
using zip_format::kLocalHeaderSize;

constexpr const char* kWebPrefs = "WebPrefs";
constexpr const char* kAnimation = "def.avi";
constexpr const char* kPages = "Pages";

// Where the end record ends (the start of the central directory's end), or
// none. Only a record whose comment reaches exactly to the end of the file
// counts: a program alone may hold the signature's bytes anywhere.
struct EndRecord {
  uint16_t total_entries;
  uint64_t central_offset;
  uint64_t central_size;
  uint64_t position;
};

// Searches backwards from the last place a record fits. In a 1000-byte file with a 22-byte record
// the first try is at 978, which counts only if its comment length is 0; at 970 the length would
// have to be 8.
std::optional<EndRecord> FindEndRecord(std::span<const uint8_t> file) {
  if (file.size() < kEndRecordSize) return std::nullopt;
  const uint32_t signature = ProjectSignatures.end;
  const size_t lowest =
      file.size() > zip_format::kEndSearchSpan ? file.size() - zip_format::kEndSearchSpan : 0;
  for (size_t at = file.size() - kEndRecordSize + 1; at-- > lowest;) {
    const uint8_t* record = file.data() + at;
    if (GetU32(record) != signature) continue;
    if (at + kEndRecordSize + GetU16(record + 20) != file.size()) continue;
    return EndRecord{GetU16(record + 10), GetU32(record + 16), GetU32(record + 12), at};
  }
  return std::nullopt;
}

std::string Quoted(const std::string& name) { return "\"" + StoredNameToDisk(name) + "\""; }

}  // namespace

SiteArchive::SiteArchive(const std::string& path) : file_(path) {
  // Must precede ReadDirectory, so that its reader goes by the signatures FindEndRecord looks for.
  SetArchiveSignatures(ProjectSignatures);
  ReadDirectory(path);
  ReadControlEntries();
  // Sized once entries_ is complete, one state per entry, each starting at 0 for "not checked
  // yet".
  intact_ = std::make_unique<std::atomic<int>[]>(entries_.size());
}

void SiteArchive::ReadDirectory(const std::string& path) {
  const std::span<const uint8_t> bytes = file_.Bytes();
  const std::optional<EndRecord> end = FindEndRecord(bytes);
  if (!end) {
    // A data file is the archive alone and so begins with an entry; one that
    // does but has no end record was cut short.
    if (bytes.size() >= 4 && GetU32(bytes.data()) == ProjectSignatures.local) {
      throw DamagedSiteError("its archive is cut short: the directory's end record is missing");
    }
    throw NoSiteError("no site archive at its end");
  }
  // The directory must end exactly where the end record begins: offset 5000 and size 300 need a
  // record at 5300. Offsets therefore count from the start of the file, including any program in
  // front. This also keeps central_offset within the file, which the bounds checks below rely on.
  if (end->central_offset + end->central_size != end->position) {
    throw DamagedSiteError("its archive's directory is not where the end record says");
  }

  TZipReader reader;
  reader.DoProcessMessages = false;
  reader.IncompleteZipMode = TIncompleteZipMode::izAssumeNotAZip;
  // With an end record found, the file counts as a site, so whatever the reader rejects is
  // reported as damage, not as a missing site.
  try {
    reader.SetZipName(path);
    reader.OpenArchive();
  } catch (const std::exception& error) {
    throw DamagedSiteError(error.what());
  }
  if (reader.EntryCount() != end->total_entries) {
    throw DamagedSiteError("its archive's directory does not list every entry");
  }

  entries_.reserve(static_cast<size_t>(reader.EntryCount()));
  // Sum of the directory's record sizes, compared with the end record's figure after the loop to
  // catch bytes no entry accounts for.
  uint64_t central_bytes = 0;
  for (int i = 0; i < reader.EntryCount(); ++i) {
    const TZipHeaderInfo& header = reader.Entry(i);
    central_bytes += static_cast<uint64_t>(header.CentralRecordSize());
    const std::string name = header.StoredName();
    // Entries the reader recovered without their central header are damage.
    if (header.CentralHeaderOffset == 0) throw DamagedSiteError("its directory is damaged");
    const uint64_t local = static_cast<uint64_t>(header.LocalHeaderOffset);
    // The bound is tested before the signature is read; it also keeps the subtraction for
    // local_name from going below zero.
    if (local + kLocalHeaderSize > end->central_offset ||
        GetU32(bytes.data() + local) != ProjectSignatures.local) {
      throw DamagedSiteError("the local header of " + Quoted(name) + " is damaged");
    }
    const uint16_t name_length = GetU16(bytes.data() + local + 26);
    const uint16_t extra_length = GetU16(bytes.data() + local + 28);
    // Taken from the local header's own lengths, since its extra field may differ from the
    // directory's. A header at 100 with an 8-byte name and no extra field puts the data at 138.
    const uint64_t data_start = local + kLocalHeaderSize + name_length + extra_length;
    const uint64_t compressed = static_cast<uint64_t>(header.CompressedSize);
    // Cut off at the directory, because name_length has not been checked yet.
    const std::string_view local_name(
        reinterpret_cast<const char*>(bytes.data()) + local + kLocalHeaderSize,
        std::min<uint64_t>(name_length, end->central_offset - local - kLocalHeaderSize));
    if (data_start + compressed > end->central_offset || StoredNameFromDisk(local_name) != name) {
      throw DamagedSiteError("the local header of " + Quoted(name) + " is damaged");
    }
    SiteEntry entry;
    entry.stored_name = name;
    entry.flags = header.GeneralFlags;
    entry.method = header.CompressionMethod;
    entry.crc = header.Crc32;
    entry.dos_date_time = header.DosDateTime;
    entry.size = static_cast<uint64_t>(header.UncompressedSize);
    // A view into file_, not a copy.
    entry.data = bytes.subspan(data_start, compressed);
    if (entry.method == kAesMethod) {
      // The packing method is the one inside the AES record.
      if (!entry.Encrypted() || !header.Aes || header.Aes->strength != kAesStrength256) {
        throw DamagedSiteError(Quoted(name) + " uses an unknown encryption");
      }
      entry.aes = header.Aes;
      entry.method = header.Aes->method;
    }
    if (entry.method != zip_format::kMethodStored && !entry.Deflated()) {
      throw DamagedSiteError(Quoted(name) + " uses an unknown compression method");
    }
    // Encrypted data must at least hold its overhead, and an entry that is not deflated must have
    // equal packed and full sizes.
    if (compressed < entry.EncryptionOverhead() ||
        (!entry.Deflated() && entry.PackedSize() != entry.size)) {
      throw DamagedSiteError("the sizes of " + Quoted(name) + " do not match");
    }
    entries_.push_back(std::move(entry));
  }
  if (central_bytes != end->central_size) {
    throw DamagedSiteError("its archive's directory does not list every entry");
  }
}

void SiteArchive::ReadControlEntries() {
  std::optional<size_t> web_prefs, animation, pages;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const std::string& name = entries_[i].stored_name;
    std::optional<size_t>* control = name == kWebPrefs    ? &web_prefs
                                     : name == kAnimation ? &animation
                                     : name == kPages     ? &pages
                                                          : nullptr;
    // The optional holds an index, so entry 0 counts as found. A second entry with a control name
    // is indexed like an ordinary file; the first is never reachable through Find.
    if (control != nullptr && !*control) {
      *control = i;
    } else {
      by_key_.emplace(NameKey(name), i);  // the first of equal keys wins
    }
  }
  if (!web_prefs) throw DamagedSiteError("it has no \"WebPrefs\" entry");
  if (!pages) throw DamagedSiteError("it has no \"Pages\" entry");
  web_prefs_ = *web_prefs;
  // An encrypted "WebPrefs" is what marks a whole-site password. Its settings then cannot be
  // checked here, and plain_web_prefs_ stays unset.
  const bool whole_site_password = entries_[web_prefs_].Encrypted();
  if (!whole_site_password) {
    plain_web_prefs_ = PlainBytes(entries_[web_prefs_]);
    if (!plain_web_prefs_) throw DamagedSiteError("its \"WebPrefs\" entry is damaged");
    const std::string problem = SettingsProblem(SiteSettings(*plain_web_prefs_));
    if (!problem.empty()) throw DamagedSiteError(problem);
  }
  // Read without a password even on a locked site, as the checks below need the list.
  const std::optional<std::string> page_list = PlainBytes(entries_[*pages]);
  if (!page_list) throw DamagedSiteError("its \"Pages\" entry is damaged");
  // Unlike the other two, a missing or unreadable animation does not stop the site from opening.
  if (animation) animation_ = PlainBytes(entries_[*animation]);

  std::unordered_set<std::string> protected_keys;
  for (const std::string& line : SplitLines(*page_list)) {
    // Keyed like by_key_ so the two can be matched; a line that names no file has no effect.
    if (!line.empty()) protected_keys.insert(NameKey(line));
  }
  // Every file must be encrypted exactly when it has a password to be served
  // with: anything else could only be served without its password, or never.
  for (auto& [key, index] : by_key_) {
    SiteEntry& entry = entries_[index];
    entry.is_protected = protected_keys.contains(key);
    if (entry.is_protected) has_protected_pages_ = true;
    if (entry.is_protected && !entry.Encrypted()) {
      throw DamagedSiteError("the protected page " + Quoted(entry.stored_name) +
                             " is not encrypted");
    }
    if (whole_site_password && !entry.Encrypted()) {
      throw DamagedSiteError("the site has a password but " + Quoted(entry.stored_name) +
                             " is not encrypted");
    }
    if (!whole_site_password && entry.Encrypted() && !entry.is_protected) {
      throw DamagedSiteError(Quoted(entry.stored_name) +
                             " is encrypted but neither the site nor the page has a password");
    }
    // Collects the files that the site's password, not a page's own, has to open.
    if (whole_site_password && !entry.is_protected) site_password_files_.push_back(&entry);
  }
}

// Expects a key already made by NameKey; gives nullptr for an unknown one.
const SiteEntry* SiteArchive::Find(std::string_view key) const {
  const auto found = by_key_.find(std::string(key));
  return found == by_key_.end() ? nullptr : &entries_[found->second];
}

// `entry` must be an element of entries_, not a copy, because its address gives the index: the
// third entry uses state 2. States are 0 unchecked, 1 intact, -1 damaged. Threads that both read 0
// both run the check and store the same result.
bool SiteArchive::Intact(const SiteEntry& entry) const {
  std::atomic<int>& state = intact_[static_cast<size_t>(&entry - entries_.data())];
  int known = state.load(std::memory_order_acquire);
  if (known == 0) {
    known = DataIsIntact(entry) ? 1 : -1;
    state.store(known, std::memory_order_release);
  }
  return known == 1;
}

}  // namespace quorvex::viewer
