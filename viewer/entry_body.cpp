/*
 * Produces an entry's bytes piece by piece, each to be used before the next call. In EntryReader,
 * NextStored cuts and decrypts blocks of the entry's data, NextInflated feeds them to zlib, and
 * Checked compares the running size and CRC with the entry when the data ends. EntryBody takes one
 * range out of that stream and puts a prefix and a suffix around it. Data that fails a check
 * throws DamagedEntryError, which can happen after earlier pieces were returned.
 */
#include "viewer/entry_body.h"

#include <algorithm>
#include <array>

namespace quorvex::viewer {
namespace {

std::string_view Text(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

EntryReader::EntryReader(const SiteEntry& entry, const EntryKey* key, EntryForm form)
    : entry_(entry), form_(form), rest_(entry.data) {
  if (key != nullptr && entry.Aes()) {
    if (!key->FitsHeader(entry)) throw DamagedEntryError("the password does not open the entry");
    aes_.emplace(*key->AesKeys());
    // The code is taken from the end before the next line narrows `rest_` to the packed data
    // between the verifier and the code.
    auth_code_ = rest_.last(kAesAuthCodeSize);
    rest_ = rest_.subspan(kAesSaltSize + kAesVerifierSize, entry.PackedSize());
  } else if (key != nullptr) {
    if (rest_.size() < kEncryptionHeaderSize) throw DamagedEntryError("no encryption header");
    cipher_.emplace(key->Password());
    std::array<uint8_t, kEncryptionHeaderSize> header;
    std::copy_n(rest_.begin(), kEncryptionHeaderSize, header.begin());
    rest_ = rest_.subspan(kEncryptionHeaderSize);
    // A match does not prove the password: about one wrong password in 256 passes a one-byte check
    // by chance. For unpacked output, Checked then finds the wrong size or CRC.
    if (!CheckEncryptionHeader(*cipher_, header,
                               EncryptionCheckByte(entry.flags, entry.crc, entry.dos_date_time))) {
      throw DamagedEntryError("the password does not open the entry");
    }
  }
  if (form_ == EntryForm::kUnpacked && entry_.Deflated()) {
    zlib_.emplace();
    // Negative window bits select raw deflate data, without a zlib header or checksum, as ZIP
    // entries hold it.
    if (inflateInit2(&*zlib_, -MAX_WBITS) != Z_OK) {
      zlib_.reset();
      throw std::bad_alloc();
    }
    output_.resize(kBlock);
  }
}

EntryReader::~EntryReader() {
  if (zlib_) inflateEnd(&*zlib_);
}

std::span<const uint8_t> EntryReader::Next() {
  if (ended_) return {};
  // The entry's size and CRC describe the unpacked file, so packed bytes bypass Checked. An AES
  // entry's code is still compared, once NextStored runs out of data.
  if (form_ == EntryForm::kStored) {
    const std::span<const uint8_t> piece = NextStored();
    if (piece.empty()) ended_ = true;
    return piece;
  }
  return Checked(entry_.Deflated() ? NextInflated() : NextStored());
}

uint64_t EntryReader::Length() const {
  return form_ == EntryForm::kStored ? entry_.PackedSize() : entry_.size;
}

std::span<const uint8_t> EntryReader::NextStored() {
  const size_t size = std::min(rest_.size(), kBlock);
  const std::span<const uint8_t> piece = rest_.first(size);
  rest_ = rest_.subspan(size);
  if (piece.empty() && aes_) CheckAuthCode();
  if ((!cipher_ && !aes_) || piece.empty()) return piece;
  // Decryption works in place, so it needs a copy; the next call overwrites it.
  input_.assign(piece.begin(), piece.end());
  if (aes_) {
    aes_->Decrypt(input_);
  } else {
    cipher_->Decrypt(input_);
  }
  return input_;
}

void EntryReader::CheckAuthCode() {
  if (auth_checked_) return;
  auth_checked_ = true;
  // Deflate data may end before the packed data does. The code covers all packed bytes, so those
  // not read yet are authenticated here too.
  aes_->Authenticate(rest_);
  rest_ = {};
  if (!aes_->AuthCodeMatches(auth_code_.first<kAesAuthCodeSize>())) {
    throw DamagedEntryError("the authentication code does not match the data");
  }
}

std::span<const uint8_t> EntryReader::NextInflated() {
  z_stream& z = *zlib_;
  z.next_out = output_.data();
  z.avail_out = static_cast<uInt>(output_.size());
  // Goes on until there is some output, since inflate may take input and give nothing yet, and an
  // empty piece would read as the end.
  while (z.avail_out == output_.size()) {
    // New input is fetched only when the old is used up, because `next_in` may point into
    // `input_`, which NextStored overwrites.
    if (z.avail_in == 0) {
      const std::span<const uint8_t> piece = NextStored();
      if (piece.empty()) throw DamagedEntryError("the deflate data ends early");
      z.next_in = const_cast<Bytef*>(piece.data());
      z.avail_in = static_cast<uInt>(piece.size());
    }
    const int status = inflate(&z, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      ended_ = true;
      break;
    }
    // Z_BUF_ERROR only means that no progress was possible; the loop then supplies more input.
    if (status != Z_OK && status != Z_BUF_ERROR) throw DamagedEntryError("bad deflate data");
  }
  return std::span<const uint8_t>(output_).first(output_.size() - z.avail_out);
}

std::span<const uint8_t> EntryReader::Checked(std::span<const uint8_t> bytes) {
  produced_ += bytes.size();
  // Tested for each piece, so data that unpacks to far more than its stated size stops early.
  if (produced_ > entry_.size) throw DamagedEntryError("the file is longer than its entry says");
  crc_ = static_cast<uint32_t>(crc32(crc_, bytes.data(), static_cast<uInt>(bytes.size())));
  // Deflate data ends with its own end mark; stored data holds the file and
  // nothing more.
  const bool at_end = entry_.Deflated() ? ended_ : bytes.empty() || produced_ == entry_.size;
  if (at_end) {
    ended_ = true;
    const bool extra = !entry_.Deflated() && !rest_.empty();
    if (produced_ != entry_.size || (entry_.HasCrc() && crc_ != entry_.crc) || extra) {
      throw DamagedEntryError("the file does not match its size and CRC");
    }
    // Needed here because `ended_` keeps Next from reaching NextStored again, where the code would
    // otherwise be compared.
    if (aes_) CheckAuthCode();
  }
  return bytes;
}

// `first` and `length` count bytes of the chosen form and must lie within the reader's Length().
// Of 1000 bytes, 800 and 200 reach the end and set `to_end_`; 0 and 200 do not, and the data after
// them is left unread.
EntryBody::EntryBody(const SiteEntry& entry, std::shared_ptr<const EntryKey> key, EntryForm form,
                     uint64_t first, uint64_t length, std::string prefix, std::string suffix)
    : key_(std::move(key)),
      reader_(entry, key_.get(), form),
      length_(length),
      to_end_(first + length == reader_.Length()),
      skip_(first),
      left_(length),
      prefix_(std::move(prefix)),
      suffix_(std::move(suffix)) {}

std::string_view EntryBody::Next() {
  if (!prefix_sent_) {
    prefix_sent_ = true;
    // An empty view marks the end of the body, so an empty prefix is passed over, not returned.
    if (!prefix_.empty()) return prefix_;
  }
  while (left_ > 0) {
    std::span<const uint8_t> bytes = reader_.Next();
    if (bytes.empty()) throw DamagedEntryError("the file ends early");
    // Decryption and inflating run only forwards, so bytes before the range are produced and
    // thrown away. With pieces of 4 bytes and 10 to skip, two pieces go whole and the third loses
    // 2 bytes.
    if (skip_ >= bytes.size()) {
      skip_ -= bytes.size();
      continue;
    }
    bytes = bytes.subspan(skip_);
    skip_ = 0;
    bytes = bytes.first(std::min<uint64_t>(bytes.size(), left_));
    left_ -= bytes.size();
    if (left_ == 0 && to_end_) {
      // The file's last bytes go out only once its data is known to end
      // right, which the reader checks at its end; they are kept aside
      // meanwhile, as reading on may reuse the reader's buffers.
      last_.assign(Text(bytes));
      if (!reader_.Next().empty())
        throw DamagedEntryError("the file is longer than its entry says");
      return last_;
    }
    return Text(bytes);
  }
  if (!suffix_sent_) {
    suffix_sent_ = true;
    if (!suffix_.empty()) return suffix_;
  }
  return {};
}

}  // namespace quorvex::viewer
