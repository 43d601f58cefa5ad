#include "ui/link_page.h"

#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>

#include "project/link_buttons.h"
#include "ui/sheet.h"
#include "ui/text.h"

namespace quorvex::ui {
namespace {

constexpr int kRowHeight = 20;
constexpr int kCaptionBarHeight = 13;
constexpr QRect kGridPlace(1, 34, 407, 153);
constexpr const char* kGridHint =
    "The buttons and their target URL's\r\nThese can be local files within your website";

// The grid's column titles with the caption bar "Link Buttons" above them,
// together in the header's place at the top of the grid. The bar lies outside
// the header's viewport, so it neither scrolls with the columns nor takes the
// header's clicks.
class CaptionedHeader final : public QHeaderView {
 public:
  explicit CaptionedHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    bar_ = new QLabel("Link Buttons", this);
    bar_->setObjectName("LinkGridCaption");
    MakeCaptionBar(*bar_);
    setViewportMargins(0, kCaptionBarHeight, 0, 0);
    setFixedHeight(kCaptionBarHeight + kRowHeight);
    setSectionsClickable(false);
    setHighlightSections(false);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QHeaderView::resizeEvent(event);
    bar_->setGeometry(0, 0, width(), kCaptionBarHeight);
  }

 private:
  QLabel* bar_ = nullptr;
};

struct ButtonRow {
  const char* name;
  const char* caption;
  QRect place;
  const char* hint;
};

constexpr ButtonRow kOkButton = {"OKLinkBtn", "&OK", QRect(7, 245, 68, 30),
                                 "Accept the changes\r\nto the link buttons"};
constexpr ButtonRow kCancelButton = {"CancelLinkBtn", "Cancel", QRect(334, 245, 68, 30),
                                     "Ignore any changes made\r\nto the list of link buttons"};

QPushButton* AddButton(QWidget* page, const ButtonRow& row, BalloonHint& hints) {
  auto* button = new QPushButton(row.caption, page);
  button->setObjectName(row.name);
  button->setGeometry(row.place);
  MakeRounded(*button);
  hints.Attach(button, row.hint);
  return button;
}

// A long text shows its beginning, as it was typed.
void ShowText(QLineEdit& cell, const std::string& text) {
  cell.setText(ToQString(text));
  cell.setCursorPosition(0);
}

}  // namespace

LinkPage::LinkPage(BalloonHint& hints, QWidget* parent) : QWidget(parent) {
  setObjectName("LinkBtnSheet");
  UseWallpaper(*this);

  grid_ = new QTableWidget(kRows, 2, this);
  grid_->setObjectName("LinkGrid");
  grid_->setHorizontalHeader(new CaptionedHeader(grid_));
  grid_->setHorizontalHeaderLabels({"Button Caption", "Link (internet or local)"});
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->verticalHeader()->setMinimumSectionSize(kRowHeight);
  grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::NoSelection);
  // The cells take the keyboard, the grid itself never: Tab goes from cell
  // to cell along the focus chain, row by row.
  grid_->setFocusPolicy(Qt::NoFocus);
  grid_->setTabKeyNavigation(false);
  grid_->setGeometry(kGridPlace);
  hints.Attach(grid_, kGridHint);
  // A quarter of the client width for the captions, three such quarters for
  // the links.
  const int quarter = grid_->maximumViewportSize().width() / 4;
  grid_->setColumnWidth(kCaption, quarter);
  grid_->setColumnWidth(kTarget, 3 * quarter);

  QLineEdit* previous = nullptr;
  for (int row = 0; row < kRows; ++row) {
    for (int column : {kCaption, kTarget}) {
      auto* cell = new QLineEdit(grid_->viewport());
      cell->setObjectName(QString("LinkCell%1%2").arg(row).arg(column));
      cell->setFrame(false);
      cell->setTextMargins(2, 0, 2, 0);
      grid_->setCellWidget(row, column, cell);
      if (previous != nullptr) setTabOrder(previous, cell);
      previous = cell;
      cells_[row][column] = cell;
    }
  }

  ok_btn_ = AddButton(this, kOkButton, hints);
  cancel_btn_ = AddButton(this, kCancelButton, hints);
}

void LinkPage::Load(const LineList& links_work) {
  for (int row = 0; row < kRows; ++row) {
    const LinkButton button =
        row < links_work.Count() ? ParseLinkLine(links_work[row]) : LinkButton{};
    ShowText(*cells_[row][kCaption], button.caption);
    ShowText(*cells_[row][kTarget], button.target);
  }
  unseen_lines_.clear();
  for (int line = kRows; line < links_work.Count(); ++line) {
    unseen_lines_.push_back(links_work[line]);
  }
}

void LinkPage::StoreIn(LineList& links_work) const {
  links_work.Clear();
  for (const auto& row : cells_) {
    const LinkButton button{FromQString(row[kCaption]->text()), FromQString(row[kTarget]->text())};
    if (!button.caption.empty() || !button.target.empty()) links_work.Add(LinkLine(button));
  }
  for (const std::string& line : unseen_lines_) links_work.Add(line);
}

}  // namespace quorvex::ui
