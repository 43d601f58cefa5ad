/*
 * Turns the text of a Range header into inclusive offsets within a file of `size` bytes. The
 * syntax is settled first and a header that fails it yields `whole`; a well-formed range is then
 * compared with the size, which clips it or makes it unsatisfiable.
 */
#include "viewer/byte_range.h"

#include <charconv>
#include <optional>

#include "archive/ascii.h"

namespace quorvex::viewer {
namespace {

// A decimal number made of digits only; none when empty, signed or too large.
std::optional<uint64_t> Number(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits alone can still overflow: 18446744073709551616 is one past the largest uint64_t and
  // ends here.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

ByteRange ParseByteRange(std::string_view header, uint64_t size) {
  ByteRange whole;
  header = TrimmedBlanks(header);
  const size_t equals = header.find('=');
  if (equals == std::string_view::npos ||
      !AsciiEqualIgnoreCase(TrimmedBlanks(header.substr(0, equals)), "bytes")) {
    return whole;
  }
  const std::string_view bounds = TrimmedBlanks(header.substr(equals + 1));
  const size_t dash = bounds.find('-');
  if (bounds.find(',') != std::string_view::npos || dash == std::string_view::npos) return whole;
  const std::string_view from = TrimmedBlanks(bounds.substr(0, dash));
  const std::string_view to = TrimmedBlanks(bounds.substr(dash + 1));
  ByteRange range;
  range.kind = ByteRange::Kind::kPart;
  if (from.empty()) {
    // The last n bytes.
    const std::optional<uint64_t> suffix = Number(to);
    if (!suffix) return whole;
    if (*suffix == 0 || size == 0) return {ByteRange::Kind::kUnsatisfiable};
    // With a size of 1000, "-200" gives 800 to 999 and "-5000" gives 0 to 999.
    range.first = *suffix >= size ? 0 : size - *suffix;
    range.last = size - 1;
    return range;
  }
  const std::optional<uint64_t> first = Number(from);
  // An open end becomes the largest value, to be clipped below: "500-" of 1000 bytes gives 500 to
  // 999.
  const std::optional<uint64_t> last =
      to.empty() ? std::optional<uint64_t>(UINT64_MAX) : Number(to);
  if (!first || !last || *last < *first) return whole;
  // This also catches an empty file, so size - 1 below cannot wrap.
  if (*first >= size) return {ByteRange::Kind::kUnsatisfiable};
  range.first = *first;
  range.last = *last >= size ? size - 1 : *last;
  return range;
}

}  // namespace quorvex::viewer
