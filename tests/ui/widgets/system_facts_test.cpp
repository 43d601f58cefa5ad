// The about box's facts: the operating system text from a kernel's name and
// release, the memory text, and reading both from the running system.
#include "ui/system_facts.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <QFile>
#include <QLocale>
#include <string>

#include "tests/support/case_name.h"
#include "tests/ui/widgets/widget_test_support.h"

namespace quorvex::ui {
namespace {

// Checks two pure formatting functions against tables and then the reader that fills the facts
// from the running system. The first table turns a kernel name and release into a version text,
// the second a byte count and a locale into grouped kilobytes. The last test reads uname and
// /proc/meminfo for itself and compares, so it holds on any machine that offers both.
struct SystemCase {
  std::string name;
  QString kernel_name;
  QString release;
  QString text;
};

// Lets GoogleTest print the case name when a parameter fails.
void PrintTo(const SystemCase& c, std::ostream* out) { *out << c.name; }

class OperatingSystemTextTest : public ::testing::TestWithParam<SystemCase> {};

TEST_P(OperatingSystemTextTest, NamesTheKernelAndItsVersion) {
  const SystemCase& c = GetParam();
  // The third field is the memory size, which has no part in this text.
  EXPECT_EQ(OperatingSystemText({c.kernel_name, c.release, 0}), c.text);
}

// Up to three leading numbers become major, minor and build, a missing one counting as 0; one dash
// or dot after them is dropped and the rest follows the colon. So 4.19.304-1.el8 gives 4.19, build
// 304 and the text 1.el8. A release with no leading number gives 0.0 and no build part. Percent
// signs in the name must come through as they are and not be taken for placeholders.
INSTANTIATE_TEST_SUITE_P(
    Releases, OperatingSystemTextTest,
    ::testing::Values(
        SystemCase{"DebianKernel", "Linux", "6.1.0-18-amd64", "Linux 6.1 (Build 0: 18-amd64)"},
        SystemCase{"ThreeNumbers", "Linux", "6.8.12", "Linux 6.8 (Build 12)"},
        SystemCase{"ThreeNumbersAndText", "Linux", "5.15.0-91-generic",
                   "Linux 5.15 (Build 0: 91-generic)"},
        SystemCase{"BuildNumberWithText", "Linux", "4.19.304-1.el8",
                   "Linux 4.19 (Build 304: 1.el8)"},
        SystemCase{"TwoNumbers", "Linux", "6.9", "Linux 6.9 (Build 0)"},
        SystemCase{"TwoNumbersAndText", "Linux", "6.9-rc3", "Linux 6.9 (Build 0: rc3)"},
        SystemCase{"OneNumber", "Linux", "7", "Linux 7.0 (Build 0)"},
        SystemCase{"FourthNumberIsText", "Linux", "2.6.32.71-x", "Linux 2.6 (Build 32: 71-x)"},
        SystemCase{"OnlyTheFirstDashOrDotIsDropped", "Linux", "6.1.0--x",
                   "Linux 6.1 (Build 0: -x)"},
        SystemCase{"TextAfterThePlusIsKept", "Linux", "6.6.0+rpt", "Linux 6.6 (Build 0: +rpt)"},
        SystemCase{"OtherKernel", "FreeBSD", "14.0-RELEASE", "FreeBSD 14.0 (Build 0: RELEASE)"},
        SystemCase{"NoNumber", "Linux", "custom", "Linux 0.0"},
        SystemCase{"EmptyRelease", "Linux", "", "Linux 0.0"},
        SystemCase{"NameWithPercentSigns", "%1%2", "6.1.0", "%1%2 6.1 (Build 0)"}),
    testing::CaseName());

struct MemoryCase {
  std::string name;
  // 64 bits, since the table goes up to 2^50 bytes.
  quint64 bytes;
  QLocale locale;
  QString text;
};

void PrintTo(const MemoryCase& c, std::ostream* out) { *out << c.name; }

class MemoryTextTest : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryTextTest, CountsWholeKilobytesInGroupsOfThree) {
  const MemoryCase& c = GetParam();
  EXPECT_EQ(MemoryText(c.bytes, c.locale), c.text);
}

const QLocale kEnglish(QLocale::English);

// Bytes are divided by 1024 and the remainder dropped: 133746688 / 1024 = 130612, and 999 * 1024 +
// 1023 still gives 999. The locale chooses only the separator. Groups are of three even for India,
// whose own custom would write 1,23,45,678, and for the C locale, which by default leaves
// separators out.
INSTANTIATE_TEST_SUITE_P(
    Amounts, MemoryTextTest,
    ::testing::Values(
        MemoryCase{"English", 133746688, kEnglish, "130,612 KB"},
        MemoryCase{"OverFourGibibytes", 17179869184ull + 1023, kEnglish, "16,777,216 KB"},
        MemoryCase{"ATebibyteAndMore", 1125899906842624ull, kEnglish, "1,099,511,627,776 KB"},
        MemoryCase{"GermanDots", 133746688, QLocale(QLocale::German, QLocale::Germany),
                   "130.612 KB"},
        MemoryCase{"CLocaleGroupsToo", 133746688, QLocale::c(), "130,612 KB"},
        MemoryCase{"IndiaStillInThrees", 12345678ull * 1024,
                   QLocale(QLocale::Hindi, QLocale::India), "12,345,678 KB"},
        MemoryCase{"ThreeDigitsNoSeparator", 999 * 1024 + 1023, kEnglish, "999 KB"},
        MemoryCase{"FourDigits", 1000 * 1024, kEnglish, "1,000 KB"},
        MemoryCase{"LessThanAKilobyte", 1023, kEnglish, "0 KB"}),
    testing::CaseName());

TEST(ReadSystemFactsTest, ReadsTheRunningKernelAndItsMemory) {
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  QFile meminfo(QStringLiteral("/proc/meminfo"));
  ASSERT_TRUE(meminfo.open(QIODevice::ReadOnly));
  // Simplifying removes the newline and the padding between the columns, so that splitting at
  // single spaces gives exactly label, number and unit.
  const QByteArray first_line = meminfo.readLine().simplified();  // "MemTotal: 16318412 kB"
  const QList<QByteArray> words = first_line.split(' ');
  ASSERT_EQ(words.size(), 3);
  ASSERT_EQ(words[0], "MemTotal:");

  const SystemFacts facts = ReadSystemFacts();
  EXPECT_EQ(facts.kernel_name, QString::fromLocal8Bit(names.sysname));
  EXPECT_EQ(facts.release, QString::fromLocal8Bit(names.release));
  // The file counts in units of 1024 bytes, so 16318412 kB is 16710053888 bytes.
  EXPECT_EQ(facts.memory_bytes, words[1].toULongLong() * 1024);
}

}  // namespace
}  // namespace quorvex::ui
