// The path label's shortening rule, and the label that applies it to its
// width.
#include "ui/widgets/path_label.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <string>

#include "tests/support/case_name.h"
#include "tests/ui/widgets/widget_test_support.h"

namespace quorvex::ui {
namespace {

// Checks the shortening rule first as a plain function of path, font metrics and room, then
// through a shown label whose width and font change. The rule keeps the head of the path, puts an
// ellipsis in place of the folders after it, and drops one more folder at a time until the text
// fits. If even head, ellipsis and last name are too wide, the text is cut at its right end. Room
// is measured from sample texts, so no pixel width is written down.
const QChar kEllipsis(0x2026);

// Built on each call, since font metrics need a running QApplication, which does not exist yet
// when globals are initialised.
QFontMetrics Metrics() { return QFontMetrics(QApplication::font()); }
int WidthOf(const QString& text) { return Metrics().horizontalAdvance(text); }

// Each case gives the room as the width of a text, plus a few pixels more or
// less, so that the table holds for whatever font the machine has.
struct ShortenCase {
  // The room in pixels is the width of `room_of` plus `room_plus`.
  std::string name;
  QString path;
  QString room_of;
  int room_plus;
  QString shortened;
};

// GoogleTest calls this to print the parameter, so a failure shows the case name and not raw
// bytes.
void PrintTo(const ShortenCase& c, std::ostream* out) { *out << c.name; }

class ShortenedTest : public ::testing::TestWithParam<ShortenCase> {};

TEST_P(ShortenedTest, KeepsTheFirstComponentAndAsMuchOfTheEndAsFits) {
  const ShortenCase& c = GetParam();
  const int room = WidthOf(c.room_of) + c.room_plus;
  const QString shortened = PathLabel::Shortened(c.path, Metrics(), room);
  EXPECT_EQ(shortened, c.shortened);
  // Guards the table itself: an expected text wider than its room would fail here.
  EXPECT_LE(WidthOf(shortened), room);
}

// Where `room_of` equals the expected text and `room_plus` is 0, an exact fit must count as
// fitting. DropsFoldersOneAtATime takes one pixel away from the form with www, so www goes too and
// /home/…/site/index.html is left.
INSTANTIATE_TEST_SUITE_P(
    Paths, ShortenedTest,
    ::testing::Values(
        ShortenCase{"FitsWhole", "/home/a/b/c.html", "/home/a/b/c.html", 0, "/home/a/b/c.html"},
        ShortenCase{"DropsTheFirstFolder", "/home/user/www/site/index.html",
                    "/home/…/www/site/index.html", 0, "/home/…/www/site/index.html"},
        ShortenCase{"DropsFoldersOneAtATime", "/home/user/www/site/index.html",
                    "/home/…/www/site/index.html", -1, "/home/…/site/index.html"},
        ShortenCase{"DownToTheName", "/home/user/www/site/index.html", "/home/…/index.html", 0,
                    "/home/…/index.html"},
        ShortenCase{"RelativePathKeepsItsFirstName", "docs/web/site/index.html",
                    "docs/…/site/index.html", 0, "docs/…/site/index.html"},
        ShortenCase{"LeadingSeparatorsStayWithTheHead", "//server/share/site/index.html",
                    "//server/…/site/index.html", 0, "//server/…/site/index.html"},
        ShortenCase{"TrailingSeparatorStaysWithTheLastFolder", "/home/user/www/site/",
                    "/home/…/www/site/", 0, "/home/…/www/site/"}),
    testing::CaseName());

TEST(ShortenedTest, ElidesTheShortestFormAtItsRightEndWhenEvenThatDoesNotFit) {
  const QString path = QStringLiteral("/home/user/www/site/index.html");
  // One pixel too narrow for the shortest form, so only the end of the file name is cut and the
  // head survives.
  const int room = WidthOf(QStringLiteral("/home/…/index.html")) - 1;
  const QString shortened = PathLabel::Shortened(path, Metrics(), room);
  EXPECT_TRUE(shortened.startsWith(QStringLiteral("/home/…/"))) << shortened.toStdString();
  EXPECT_TRUE(shortened.endsWith(kEllipsis)) << shortened.toStdString();
  EXPECT_LE(WidthOf(shortened), room);
}

TEST(ShortenedTest, ElidesAPathWithNoFolderToDropAtItsRightEnd) {
  for (const QString& path : {QStringLiteral("/home/index.html"), QStringLiteral("index.html"),
                              QStringLiteral("/index.html")}) {
    const int room = WidthOf(path) - 1;
    const QString shortened = PathLabel::Shortened(path, Metrics(), room);
    // With no folder between head and name the result must be Qt's own right elision of the whole
    // path, without an ellipsis in the middle.
    EXPECT_EQ(shortened, Metrics().elidedText(path, Qt::ElideRight, room)) << path.toStdString();
    EXPECT_FALSE(shortened.contains(QStringLiteral("/…/"))) << path.toStdString();
  }
}

TEST(PathLabelTest, ShowsThePathShortenedToItsWidthAndFollowsResizes) {
  const QString path = QStringLiteral("/home/user/www/site/index.html");
  // Shown, as a hidden widget hears of its new size only when it is shown.
  PathLabel label;
  label.resize(WidthOf(path) + 10, 20);
  label.show();
  label.SetPath(path);
  EXPECT_EQ(label.Path(), path);
  EXPECT_EQ(label.text(), path);

  // The two spare pixels are less than the width of "www/", so the next longer form still does not
  // fit.
  label.resize(WidthOf(QStringLiteral("/home/…/site/index.html")) + 2, 20);
  EXPECT_EQ(label.text(), QStringLiteral("/home/…/site/index.html"));
  EXPECT_EQ(label.Path(), path);

  label.resize(WidthOf(path) + 10, 20);
  // The whole path can come back only because the label shortens from the full path and not from
  // the text it last showed.
  EXPECT_EQ(label.text(), path);
}

TEST(PathLabelTest, ShortensAgainWhenItsFontChanges) {
  const QString path = QStringLiteral("/home/user/www/site/index.html");
  PathLabel label;
  label.resize(WidthOf(path) + 2, 20);
  label.show();
  label.SetPath(path);
  ASSERT_EQ(label.text(), path);
  QFont larger = label.font();
  larger.setPointSize(larger.pointSize() * 2);
  // The size stays the same, so no resize takes part: the font change alone must trigger the
  // shortening.
  label.setFont(larger);
  EXPECT_NE(label.text(), path);
  EXPECT_TRUE(label.text().startsWith(QStringLiteral("/home/…/"))) << label.text().toStdString();
}

}  // namespace
}  // namespace quorvex::ui
