#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "project/line_list.h"
#include "ui/widgets/balloon_hint.h"

namespace quorvex::ui {

// The link buttons page: a grid of five buttons, each a caption and the page
// or address it opens, edited in place, with OK and Cancel. The page edits a
// copy of LinksWork in its cells; Load fills them and StoreIn writes them
// back (one LinkLine per button, see project/link_buttons.h).
class LinkPage final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRows = 5;

  // REQUIRES: `hints` outlives the page.
  LinkPage(BalloonHint& hints, QWidget* parent);

  // Fills the five rows from LinksWork (line i → row i, ParseLinkLine),
  // emptying the rest. Lines after the fifth are kept for StoreIn.
  void Load(const LineList& links_work);
  // OK: LinksWork := one LinkLine per row whose caption or target is not
  // empty, in row order, then the lines after the fifth that Load was given,
  // unchanged. Takes what the cells show, also text still being typed.
  void StoreIn(LineList& links_work) const;

  QPushButton& OKLinkBtn() { return *ok_btn_; }
  QPushButton& CancelLinkBtn() { return *cancel_btn_; }

 private:
  enum Column { kCaption = 0, kTarget = 1 };

  QTableWidget* grid_ = nullptr;
  std::array<std::array<QLineEdit*, 2>, kRows> cells_{};
  std::vector<std::string> unseen_lines_;  // the lines after the fifth Load was given
  QPushButton* ok_btn_ = nullptr;
  QPushButton* cancel_btn_ = nullptr;
};

}  // namespace quorvex::ui
