#pragma once

#include <QString>
#include <cstdint>

namespace quorvex::ui {

// The largest licence text the editor loads.
inline constexpr int64_t kMaxLicenceBytes = int64_t{1} << 20;

// The text of the licence file `path`: UTF-8, where each byte that does not
// belong to a UTF-8 character is taken as Latin-1, with CR LF read as one
// line break. Throws FileError naming the file when it cannot be read or is
// larger than kMaxLicenceBytes.
QString ReadLicenceFile(const QString& path);

// Writes `text` to `path` as UTF-8 through a temporary file renamed into
// place, so that a failure leaves the old file as it was. Throws FileError
// naming the file.
void WriteLicenceFile(const QString& path, const QString& text);

}  // namespace quorvex::ui
