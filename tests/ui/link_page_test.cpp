/*
 * Drives the link button page as a user would, with clicks and keys, and compares the lines it
 * stores with those it was given. Load puts caption and target of the first five lines into line
 * edits set in a table; StoreIn writes the cells back as lines with a tab between the two parts,
 * followed by the lines that had no row. The fixture shows and activates the page before each
 * test, because keys reach a cell only in the active window. One test compares positions, texts
 * and hints with fixed values.
 */
#include "ui/link_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <string>
#include <vector>

#include "project/link_buttons.h"
#include "tests/ui/widgets/widget_test_support.h"
#include "ui/art_resources.h"

namespace quorvex::testing {
namespace {

using Lines = std::vector<std::string>;

LineList List(const Lines& lines) {
  LineList list;
  for (const std::string& line : lines) list.Add(line);
  return list;
}

Lines Contents(const LineList& list) { return Lines(list.begin(), list.end()); }

// The page alone, as large as the main window's page area, shown and active
// so that the keyboard reaches its cells.
class LinkPageTest : public ::testing::Test {
 protected:
  // The art has to be registered before a fixture object exists, because its hint balloon reads
  // :/art/hint.png while it is being constructed.
  static void SetUpTestSuite() { LoadArtResources(); }
  void SetUp() override {
    page_.resize(418, 285);
    page_.show();
    page_.activateWindow();
    // Activation is up to the window system and takes time. Without the wait the focus checks
    // could run too early.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page_));
  }
  QTableWidget& Grid() { return *page_.findChild<QTableWidget*>("LinkGrid"); }
  // The cells are line edits placed in the table as widgets, not table items, so text and focus
  // are read from them.
  QLineEdit& Cell(int row, int column) {
    return *qobject_cast<QLineEdit*>(Grid().cellWidget(row, column));
  }
  // Stores into a new list on each call, so a result holds nothing from an earlier one.
  Lines Stored() const {
    LineList links;
    page_.StoreIn(links);
    return Contents(links);
  }

  // Declared before the page, which is given a reference to it, and so destroyed after it.
  ui::BalloonHint hints_{QImage(":/art/hint.png")};
  ui::LinkPage page_{hints_, nullptr};
};

TEST_F(LinkPageTest, RowsShowTheLinesAndStoreThemBack) {
  // Five rows are shown. In the case of eight lines the empty third one sits in a row and is
  // dropped, while the last three have no row and come back untouched, even the empty one and the
  // one with a malformed escape. A caption alone gets its tab added.
  const struct {
    const char* name;
    Lines work;
    Lines stored;
  } cases[] = {
      {"typed texts",
       {"Tab%09bed\tx=1%25|y", "Café 東京\tfile.html"},
       {"Tab%09bed\tx=1%25|y", "Café 東京\tfile.html"}},
      {"empty rows dropped",
       {"", "One\ta.html", "\t", "Two\tb.html"},
       {"One\ta.html", "Two\tb.html"}},
      {"a caption alone is kept", {"Only a caption"}, {"Only a caption\t"}},
      {"a target alone is kept", {"\thttp://example.com/"}, {"\thttp://example.com/"}},
      {"lines the rows cannot show stay",
       {"1\ta", "2\tb", "", "4\td", "5\te", "6\tf", "", "not\ta%zzlink"},
       {"1\ta", "2\tb", "4\td", "5\te", "6\tf", "", "not\ta%zzlink"}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page_.Load(List(c.work));
    for (int row = 0; row < ui::LinkPage::kRows; ++row) {
      // Rows past the last line are expected to be empty.
      const LinkButton shown =
          row < static_cast<int>(c.work.size()) ? ParseLinkLine(c.work[row]) : LinkButton{};
      EXPECT_EQ(Cell(row, 0).text().toStdString(), shown.caption) << row;
      EXPECT_EQ(Cell(row, 1).text().toStdString(), shown.target) << row;
    }
    EXPECT_EQ(Stored(), c.stored);
    // Storing twice, as a second press of OK would, loses nothing.
    EXPECT_EQ(Stored(), c.stored);
  }
}

TEST_F(LinkPageTest, LoadReplacesWhatTheCellsHeld) {
  // Six lines, one more than the rows, so the line without a row has to be forgotten by the second
  // Load as well.
  page_.Load(List({"a\tb", "c\td", "e\tf", "g\th", "i\tj", "k\tl"}));
  page_.Load(List({"x\ty"}));
  EXPECT_EQ(Cell(4, 1).text(), "");
  EXPECT_EQ(Stored(), (Lines{"x\ty"}));
}

TEST_F(LinkPageTest, TypingFillsTheCellsAndTabMovesOn) {
  page_.Load(LineList());
  QTest::mouseClick(&Cell(0, 0), Qt::LeftButton);
  ASSERT_EQ(QApplication::focusWidget(), &Cell(0, 0));
  // The tab at the end of the text acts as the Tab key and moves to the target cell.
  QTest::keyClicks(QApplication::focusWidget(), "Home\t");
  EXPECT_EQ(QApplication::focusWidget(), &Cell(0, 1));
  QTest::keyClicks(QApplication::focusWidget(), "index.html");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  // Tab in the second column goes to the first column of the next row, and Backtab goes back the
  // same way.
  EXPECT_EQ(QApplication::focusWidget(), &Cell(1, 0));
  QTest::keyClicks(QApplication::focusWidget(), "50% = |half|");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), &Cell(0, 1));

  // A cell clicked into continues from there.
  QTest::mouseClick(&Cell(3, 1), Qt::LeftButton);
  QTest::keyClicks(QApplication::focusWidget(), "http://example.com/n");
  // keyClicks takes ASCII only: the accented letter comes as a key's text.
  QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString("é"),
                      Qt::NoModifier);
  QTest::keyClicks(QApplication::focusWidget(), "e");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), &Cell(4, 0));
  // The last text was typed and never left: OK still takes it.
  QTest::keyClicks(QApplication::focusWidget(), "Last");
  // Row 2 was left empty and is dropped, so four lines remain. The typed percent sign is stored as
  // %25, which keeps it apart from the start of an escape.
  EXPECT_EQ(Stored(),
            (Lines{"Home\tindex.html", "50%25 = |half|\t", "\thttp://example.com/née", "Last\t"}));
}

TEST_F(LinkPageTest, ACellReachedByTabScrollsIntoView) {
  // Far wider than the grid's 407 pixels, so that the second column cannot be in view as a whole.
  Grid().setColumnWidth(1, 900);
  QApplication::processEvents();  // the grid lays out its new width
  QScrollBar& scroll = *Grid().horizontalScrollBar();
  // Without a range to scroll, the checks below could not tell a scrolled grid from a still one.
  ASSERT_GT(scroll.maximum(), 0);
  QTest::mouseClick(&Cell(2, 0), Qt::LeftButton);
  ASSERT_EQ(scroll.value(), 0);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_GT(scroll.value(), 0);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(scroll.value(), 0);
}

TEST_F(LinkPageTest, ControlsAreWhereTheDesignPutsThem) {
  QTableWidget& grid = Grid();
  EXPECT_EQ(grid.geometry(), QRect(1, 34, 407, 153));
  EXPECT_EQ(hints_.HintOf(&grid),
            "The buttons and their target URL's\r\nThese can be local files within your website");
  // The grid itself takes no focus, so that Tab moves between the cells and the buttons.
  EXPECT_EQ(grid.focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(grid.showGrid());
  EXPECT_FALSE(grid.horizontalScrollBar()->isHidden());
  EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), "Button Caption");
  EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), "Link (internet or local)");

  // A quarter of the client width, and three such quarters.
  const int quarter = grid.viewport()->width() / 4;
  EXPECT_EQ(grid.columnWidth(0), quarter);
  EXPECT_EQ(grid.columnWidth(1), 3 * quarter);

  // The caption bar, then the header row and the five rows of 20 pixels, all
  // in sight.
  auto* bar = grid.findChild<QLabel*>("LinkGridCaption");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->text(), "Link Buttons");
  EXPECT_TRUE(bar->isVisible());
  // Positions inside the header and the viewport are mapped to the grid, so that they can be
  // compared with each other.
  const QPoint header_top = grid.horizontalHeader()->viewport()->mapTo(&grid, QPoint(0, 0));
  EXPECT_GE(header_top.y(), bar->mapTo(&grid, QPoint(0, bar->height())).y());
  EXPECT_EQ(grid.horizontalHeader()->viewport()->height(), 20);
  EXPECT_EQ(grid.viewport()->mapTo(&grid, QPoint(0, 0)).y(), header_top.y() + 20);
  ASSERT_EQ(grid.rowCount(), 5);
  for (int row = 0; row < 5; ++row) EXPECT_EQ(grid.rowHeight(row), 20) << row;
  // The last row starts at 4 * 20 = 80 when the grid is not scrolled, so the viewport has to be at
  // least 100 pixels high.
  EXPECT_LE(grid.rowViewportPosition(4) + 20, grid.viewport()->height());

  const struct {
    const char* name;
    const char* caption;
    QRect place;
    const char* hint;
  } buttons[] = {
      {"OKLinkBtn", "&OK", QRect(7, 245, 68, 30), "Accept the changes\r\nto the link buttons"},
      {"CancelLinkBtn", "Cancel", QRect(334, 245, 68, 30),
       "Ignore any changes made\r\nto the list of link buttons"},
  };
  for (const auto& b : buttons) {
    auto* button = page_.findChild<QPushButton*>(b.name);
    ASSERT_NE(button, nullptr) << b.name;
    EXPECT_EQ(button->text(), b.caption);
    EXPECT_EQ(button->geometry(), b.place) << b.name;
    EXPECT_EQ(hints_.HintOf(button), b.hint);
    EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << b.name;
  }
  // The accessors have to return the very buttons that carry these object names.
  EXPECT_EQ(&page_.OKLinkBtn(), page_.findChild<QPushButton*>("OKLinkBtn"));
  EXPECT_EQ(&page_.CancelLinkBtn(), page_.findChild<QPushButton*>("CancelLinkBtn"));
  EXPECT_EQ(page_.objectName(), "LinkBtnSheet");

  // Sample lines for the picture saved next; nothing is compared after this.
  page_.Load(List({"Home\tindex.html", "Our shop\thttp://shop.example.com/catalogue/2024",
                   "Contact\tcontact.html"}));
  SaveShot(page_.grab().toImage(), "link_page");
}

}  // namespace
}  // namespace quorvex::testing
