#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace quorvex::ui {

// The core's texts and paths are UTF-8 bytes; the window's are QStrings.
inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string FromQString(const QString& text) { return text.toStdString(); }

}  // namespace quorvex::ui
