#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <optional>
#include <string>

#include "project/line_list.h"
#include "ui/widgets/balloon_hint.h"

namespace quorvex::ui {

// The password page: the list of protected pages with Add, Edit and Delete,
// the whole-site box with its password button, and OK and Cancel. A mouse
// press in the list (any button) enables Edit and Delete exactly when it hits
// an item; nothing else changes them.
class PasswordPage final : public QWidget {
  Q_OBJECT

 public:
  PasswordPage(BalloonHint& hints, QWidget* parent);

  // Lists `pages`, their names shown escaped (platform/shown_text.h), keeping
  // the selected row where it still exists.
  void ShowPages(const LineList& pages);
  // The first and the last selected row; none when no row is selected.
  std::optional<int> FirstSelected() const;
  std::optional<int> LastSelected() const;

  QCheckBox& EncryptWholeSite() { return *encrypt_whole_site_; }
  // Enables the whole-site password button exactly while the box is checked;
  // a click on the box applies it at once.
  void ApplyWholeSiteRule();

  // NewPassBtn, EditPassBtn, DeletePassBtn, WebSitePassBtn,
  // OKPageEncryptBtn or CancelPageEncryptBtn.
  QPushButton& Button(const char* name) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PageBoxMouseDown(const QPoint& place);

  QListWidget* page_box_ = nullptr;
  QCheckBox* encrypt_whole_site_ = nullptr;
};

// The add-password page: one page and its password. The password field is an
// editable drop-down of the passwords accepted before, for reuse; its text
// and its items are masked.
class AddPasswordPage final : public QWidget {
  Q_OBJECT

 public:
  AddPasswordPage(BalloonHint& hints, QWidget* parent);

  // Sets both fields; the drop-down's selection is cleared.
  void Fill(const std::string& page, const std::string& password);
  std::string Page() const;
  std::string Password() const;
  void SetPage(const std::string& page);

  // Offers `password` in the drop-down unless it is there already, letter
  // case ignored.
  void Remember(const std::string& password);
  // Empties the drop-down's items and its text (a project was opened or
  // started).
  void Forget();

  // PassOKBtn or PassCancelBtn.
  QPushButton& Button(const char* name) const;

 signals:
  // The chooser button of EncryptPageEdit was pressed.
  void ChoosePage();

 private:
  QLineEdit* page_edit_ = nullptr;
  QComboBox* password_edit_ = nullptr;
};

}  // namespace quorvex::ui
