/*
 * Loads a licence text into a QString and writes one back as UTF-8. Reading holds the file to the
 * size limit, then decodes it one character at a time, so that a stray byte costs only itself and
 * not the text around it. Either direction reports failure by throwing, so a caller that gets a
 * return value has the whole text.
 */
#include "ui/licence_file.h"

#include <QFile>
#include <QSaveFile>

#include "platform/file_stream.h"
#include "ui/text.h"

namespace quorvex::ui {
namespace {

// The length of the UTF-8 character starting at `at`, or 0 when the bytes
// there are not one (a stray continuation byte, a cut or overlong sequence, a
// surrogate or a value past U+10FFFF).
int Utf8Length(const QByteArray& bytes, qsizetype at) {
  const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  int length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 9F BF would be U+07FF, which fits in two bytes, and ED A0 80 would be the surrogate
    // U+D800.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads below, which would otherwise run past the end of a cut sequence.
  if (at + length > bytes.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (int i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

QString DecodeLicence(const QByteArray& bytes) {
  QString text;
  text.reserve(bytes.size());
  for (qsizetype at = 0; at < bytes.size();) {
    const int length = Utf8Length(bytes, at);
    if (length == 0) {
      // "caf" followed by a last byte E9 ends here: E9 asks for three bytes, so it becomes U+00E9
      // by itself.
      text += QChar(static_cast<unsigned char>(bytes[at]));
      ++at;
    } else {
      text += QString::fromUtf8(bytes.constData() + at, length);
      at += length;
    }
  }
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

}  // namespace

QString ReadLicenceFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw FileError("Cannot read the licence text " + FromQString(path) + ": " +
                    FromQString(file.errorString()));
  if (file.size() > kMaxLicenceBytes)
    throw FileError("The licence text " + FromQString(path) + " is larger than 1 MB");
  // One byte above the limit is asked for, so that a file that gives more than size() told is
  // still caught below.
  const QByteArray bytes = file.read(kMaxLicenceBytes + 1);
  if (file.error() != QFileDevice::NoError)
    throw FileError("Cannot read the licence text " + FromQString(path) + ": " +
                    FromQString(file.errorString()));
  if (bytes.size() > kMaxLicenceBytes)
    throw FileError("The licence text " + FromQString(path) + " is larger than 1 MB");
  return DecodeLicence(bytes);
}

void WriteLicenceFile(const QString& path, const QString& text) {
  QSaveFile file(path);
  const QByteArray bytes = text.toUtf8();
  // commit() is reached only after a full write; without it the destructor drops the temporary
  // file.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw FileError("Cannot write the licence text " + FromQString(path) + ": " +
                    FromQString(file.errorString()));
}

}  // namespace quorvex::ui
