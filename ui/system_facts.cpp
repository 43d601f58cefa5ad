/*
 * Reads the kernel's name, release and memory size and formats them as text. ReadSystemFacts
 * gathers the raw values; the two text functions work only on their arguments. A source that
 * cannot be read leaves its fields empty or 0 and raises no error.
 */
#include "ui/system_facts.h"

#include <sys/utsname.h>

#include <QFile>
#include <QRegularExpression>

namespace quorvex::ui {
namespace {

// MemTotal of /proc/meminfo in bytes, 0 when it cannot be read.
quint64 ReadTotalMemory() {
  QFile meminfo(QStringLiteral("/proc/meminfo"));
  if (!meminfo.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
  // MultilineOption lets ^ match at the start of each line, so MemTotal need not come first.
  static const QRegularExpression kTotal(QStringLiteral(R"(^MemTotal:\s*(\d+)\s*kB)"),
                                         QRegularExpression::MultilineOption);
  const QRegularExpressionMatch match = kTotal.match(QString::fromLatin1(meminfo.readAll()));
  if (!match.hasMatch()) return 0;
  bool ok = false;
  const quint64 kilobytes = match.captured(1).toULongLong(&ok);
  return ok ? kilobytes * 1024 : 0;
}

}  // namespace

SystemFacts ReadSystemFacts() {
  SystemFacts facts;
  utsname names{};
  if (uname(&names) == 0) {
    facts.kernel_name = QString::fromLocal8Bit(names.sysname);
    facts.release = QString::fromLocal8Bit(names.release);
  }
  facts.memory_bytes = ReadTotalMemory();
  return facts;
}

QString OperatingSystemText(const SystemFacts& facts) {
  // Up to three dot-separated numbers, then whatever the release says next.
  static const QRegularExpression kVersion(
      QStringLiteral(R"(^(\d+)(?:\.(\d+)(?:\.(\d+))?)?[-.]?(.*)$)"),
      QRegularExpression::DotMatchesEverythingOption);
  // For "5.15-rc2" the third number stays empty and the rest is "rc2", which gives "5.15 (Build 0:
  // rc2)".
  const QRegularExpressionMatch match = kVersion.match(facts.release);
  // An empty release, as left when uname fails, also ends here.
  if (!match.hasMatch()) return QStringLiteral("%1 0.0").arg(facts.kernel_name);
  // A number too large for int counts as 0, as an absent one does.
  const int major = match.captured(1).toInt();
  const int minor = match.captured(2).toInt();
  const int build = match.captured(3).toInt();
  const QString service_pack = match.captured(4);
  QString text = QStringLiteral("%1 %2.%3 (Build %4")
                     .arg(facts.kernel_name, QString::number(major), QString::number(minor),
                          QString::number(build));
  // Appended after arg() has run, so a percent sign in this text is not taken for a placeholder.
  if (!service_pack.isEmpty()) text += QStringLiteral(": ") + service_pack;
  return text + QLatin1Char(')');
}

QString MemoryText(quint64 memory_bytes, const QLocale& locale) {
  const QString digits = QString::number(memory_bytes / 1024);
  QString grouped;
  for (qsizetype i = 0; i < digits.size(); ++i) {
    // A separator goes in where a multiple of three digits remains: 1234567 gets one at i = 1 (6
    // left) and at i = 4 (3 left). Testing i > 0 keeps 130612 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += locale.groupSeparator();
    grouped += digits[i];
  }
  return grouped + QStringLiteral(" KB");
}

}  // namespace quorvex::ui
