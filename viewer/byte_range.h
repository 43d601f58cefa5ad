#pragma once

#include <cstdint>
#include <string_view>

// The Range header of a request for a file of a known size. Only one byte
// range is served; anything else is answered with the whole file.
namespace quorvex::viewer {

struct ByteRange {
  enum class Kind {
    kWhole,          // no usable single range: send the whole file
    kPart,           // send bytes `first` to `last`, both included
    kUnsatisfiable,  // the range lies past the file's end
  };
  Kind kind = Kind::kWhole;
  uint64_t first = 0;
  uint64_t last = 0;

  uint64_t Length() const { return last - first + 1; }
};

// Reads `header` ("bytes=a-b", "bytes=a-" or "bytes=-n") against `size`. An
// empty, malformed or multi-range header gives kWhole.
ByteRange ParseByteRange(std::string_view header, uint64_t size);

}  // namespace quorvex::viewer
