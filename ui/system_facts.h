#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

namespace quorvex::ui {

// What the about box tells about the machine.
struct SystemFacts {
  QString kernel_name;       // uname sysname, e.g. "Linux"
  QString release;           // uname release, e.g. "6.1.0-18-amd64"
  quint64 memory_bytes = 0;  // /proc/meminfo MemTotal * 1024 (64-bit: no 4 GiB cap)
};

// From uname(2) and /proc/meminfo (0 memory if unreadable).
SystemFacts ReadSystemFacts();

// The OS label: name = kernel name; major, minor = the release's first two numbers; build = its
// third number (0 when absent); service-pack text = what follows the numbers, without a leading
// "-" or "." ("18-amd64"). "%s %d.%d (Build %d: %s)" when that text is non-empty, else
// "%s %d.%d (Build %d)"; a release that does not start with a number gives "%s %d.%d" with 0, 0.
QString OperatingSystemText(const SystemFacts& facts);

// memory_bytes / 1024 rounded down, digits grouped in threes with `locale`'s group separator,
// then " KB": 133,746,688 bytes -> "130,612 KB" under QLocale(QLocale::English).
QString MemoryText(quint64 memory_bytes, const QLocale& locale);

}  // namespace quorvex::ui
