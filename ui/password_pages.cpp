/*
 * Builds the two password pages and keeps the rules that need no project data. The pages hold
 * widgets only: PasswordEditing fills them, reads them back and connects their buttons, which are
 * looked up by name. The list widget shows the entries in the order given, so its row numbers are
 * the link back to the model's lists. Passwords stay as real text in the drop-down and are masked
 * only where they are drawn.
 */
#include "ui/password_pages.h"

#include <QAction>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include "archive/ascii.h"
#include "platform/shown_text.h"
#include "ui/sheet.h"
#include "ui/text.h"

namespace quorvex::ui {
namespace {

// The names are lookup keys: PasswordEditing's handler table, the Button calls and the tab order
// below use the same strings, so a rename must be made in each place.
constexpr ButtonRow kPasswordPageButtons[] = {
    {"NewPassBtn",
     {11, 168, 85, 30},
     "&Add",
     "Add a new page to the list of\r\npages requiring a password",
     false},
    {"EditPassBtn",
     {162, 168, 85, 30},
     "&Edit",
     "Edit the pasword for the\r\ncurrently selected page",
     false},
    {"DeletePassBtn",
     {314, 168, 85, 30},
     "&Delete",
     "Remove the selected page from\r\nthe list of pages requiring a passord",
     false},
    {"WebSitePassBtn",
     {207, 202, 151, 30},
     "&Set Password For Entire Site",
     "Set the password for\r\nthe compiled website",
     false},
    {"OKPageEncryptBtn", {7, 245, 68, 30}, "&OK", "Accept the currently set passwords", true},
    {"CancelPageEncryptBtn",
     {334, 245, 68, 30},
     "&Cancel",
     "Ignore any changes made\r\nto the current list of passwords",
     true},
};

constexpr ButtonRow kAddPasswordPageButtons[] = {
    {"PassOKBtn", {7, 245, 68, 30}, "&OK", "Accept chosen password", true},
    {"PassCancelBtn", {334, 245, 68, 30}, "&Cancel", "Ignore changes", true},
};

// Draws the drop-down's items as bullets, one per character.
class MaskedItems final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Only the drawn text is masked; the item keeps the password, so that choosing it fills the
  // field and Remember can compare it. "abc" is drawn as three bullets. size() counts UTF-16
  // units, so a character stored as a surrogate pair takes two.
  QString displayText(const QVariant& value, const QLocale& /*locale*/) const override {
    return QString(value.toString().size(), QChar(0x25CF));
  }
};

}  // namespace

PasswordPage::PasswordPage(BalloonHint& hints, QWidget* parent) : QWidget(parent) {
  setObjectName("PasswordSheet");
  UseWallpaper(*this);
  AddFrame(*this, QRect(4, 0, 402, 239));

  // The list with its small caption bar.
  auto* caption = new QLabel("Pages For Encryption", this);
  caption->setObjectName("PageBoxCaption");
  caption->setGeometry(9, 5, 391, 16);
  MakeCaptionBar(*caption);
  page_box_ = new QListWidget(this);
  page_box_->setObjectName("PageBox");
  page_box_->setGeometry(9, 21, 391, 140);
  page_box_->setSelectionMode(QAbstractItemView::SingleSelection);
  page_box_->setUniformItemSizes(true);
  page_box_->setStyleSheet("QListWidget::item { height: 16px; }");
  // Mouse presses in a scroll area go to its viewport, so a filter on the list itself would miss
  // them.
  page_box_->viewport()->installEventFilter(this);
  hints.Attach(page_box_, "pages which will require\r\na password");

  encrypt_whole_site_ = new QCheckBox("Encrypt Whole &Web Site", this);
  encrypt_whole_site_->setObjectName("EncryptWholeSite");
  encrypt_whole_site_->setGeometry(46, 211, 147, 17);
  FitCaption(*encrypt_whole_site_);
  hints.Attach(encrypt_whole_site_,
               "Provide a password which will be required\r\nfor the web site to be accessed\r\n"
               "(individual pages can still override this)");
  connect(encrypt_whole_site_, &QCheckBox::clicked, this, &PasswordPage::ApplyWholeSiteRule);

  AddButtons(*this, kPasswordPageButtons, hints);
  // The box starts unchecked, so its button starts disabled; the button can be found only once
  // AddButtons has run.
  Button("WebSitePassBtn").setEnabled(false);
  SetTabOrder(*this, {"NewPassBtn", "EditPassBtn", "DeletePassBtn", "PageBox", "EncryptWholeSite",
                      "OKPageEncryptBtn", "CancelPageEncryptBtn", "WebSitePassBtn"});
}

void PasswordPage::ShowPages(const LineList& pages) {
  // clear() drops the current row, so it is read first. Of rows 0 to 2, deleting 1 leaves row 1
  // selected, now the next page; deleting 2 restores no selection, since count is then 2.
  const int selected = page_box_->currentRow();
  page_box_->clear();
  for (const std::string& page : pages) page_box_->addItem(ToQString(ShownText(page)));
  if (selected >= 0 && selected < page_box_->count()) page_box_->setCurrentRow(selected);
}

std::optional<int> PasswordPage::FirstSelected() const {
  for (int row = 0; row < page_box_->count(); ++row) {
    if (page_box_->item(row)->isSelected()) return row;
  }
  return std::nullopt;
}

std::optional<int> PasswordPage::LastSelected() const {
  for (int row = page_box_->count() - 1; row >= 0; --row) {
    if (page_box_->item(row)->isSelected()) return row;
  }
  return std::nullopt;
}

void PasswordPage::ApplyWholeSiteRule() {
  Button("WebSitePassBtn").setEnabled(encrypt_whole_site_->isChecked());
}

QPushButton& PasswordPage::Button(const char* name) const { return FindButton(*this, name); }

// The filter sees the press before the list handles it, and passing it on lets the list still
// change its selection.
bool PasswordPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == page_box_->viewport() && event->type() == QEvent::MouseButtonPress) {
    PageBoxMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
  }
  return QWidget::eventFilter(watched, event);
}

// The position decides, not the selection, which is still the one from before this press. A press
// below the last item therefore disables both buttons. itemAt expects viewport coordinates, which
// the filtered event has.
void PasswordPage::PageBoxMouseDown(const QPoint& place) {
  const bool on_item = page_box_->itemAt(place) != nullptr;
  Button("EditPassBtn").setEnabled(on_item);
  Button("DeletePassBtn").setEnabled(on_item);
}

AddPasswordPage::AddPasswordPage(BalloonHint& hints, QWidget* parent) : QWidget(parent) {
  setObjectName("AddPasswordSheet");
  UseWallpaper(*this);

  auto* advice = new QLabel(
      "It's best to use at least six characters, with\na mix of alpha numeric and none "
      "standard\ncharacters such as $^*@#~ etc.",
      this);
  advice->setObjectName("AdviceLbl");
  advice->setGeometry(0, 0, 410, 61);
  advice->setAlignment(Qt::AlignCenter);
  QFont bold = advice->font();
  bold.setBold(true);
  bold.setPointSize(12);
  advice->setFont(bold);

  AddFrame(*this, QRect(3, 74, 404, 114));
  auto* page_lbl = new QLabel("Page For Encryption :", this);
  page_lbl->setGeometry(14, 110, 103, 14);
  FitCaption(*page_lbl, page_lbl->text(), page_lbl->width());
  page_edit_ = new QLineEdit(this);
  page_edit_->setObjectName("EncryptPageEdit");
  page_edit_->setGeometry(122, 107, 273, 22);
  hints.Attach(page_edit_, "Page for encryption");
  QAction* chooser =
      page_edit_->addAction(QIcon(":/art/glyph-page.png"), QLineEdit::TrailingPosition);
  chooser->setObjectName("EncryptPageEditBtn");
  // The chooser is an action inside the field, not a push button that Button could return, so its
  // trigger is passed on as a signal.
  connect(chooser, &QAction::triggered, this, &AddPasswordPage::ChoosePage);

  auto* password_lbl = new QLabel("Password For Page :", this);
  password_lbl->setGeometry(14, 142, 99, 14);
  FitCaption(*password_lbl, password_lbl->text(), password_lbl->width());
  password_edit_ = new QComboBox(this);
  password_edit_->setObjectName("PasswordEdit");
  password_edit_->setGeometry(121, 139, 274, 21);
  // This must come first: only an editable combo box has the line edit that the completer and echo
  // mode below apply to.
  password_edit_->setEditable(true);
  // Enter would otherwise add the typed text as an item; items come only from Remember, after the
  // password has been accepted.
  password_edit_->setInsertPolicy(QComboBox::NoInsert);
  // Completing a typed beginning would fill in a whole remembered password.
  password_edit_->setCompleter(nullptr);
  password_edit_->lineEdit()->setEchoMode(QLineEdit::Password);
  password_edit_->setItemDelegate(new MaskedItems(password_edit_));

  AddButtons(*this, kAddPasswordPageButtons, hints);
  SetTabOrder(*this, {"EncryptPageEdit", "PassCancelBtn", "PassOKBtn", "PasswordEdit"});
}

void AddPasswordPage::Fill(const std::string& page, const std::string& password) {
  page_edit_->setText(ToQString(page));
  // Setting index -1 also empties the edit text, so the password has to be set after it.
  password_edit_->setCurrentIndex(-1);
  password_edit_->setEditText(ToQString(password));
}

std::string AddPasswordPage::Page() const { return FromQString(page_edit_->text()); }

std::string AddPasswordPage::Password() const { return FromQString(password_edit_->currentText()); }

void AddPasswordPage::SetPage(const std::string& page) { page_edit_->setText(ToQString(page)); }

void AddPasswordPage::Remember(const std::string& password) {
  for (int i = 0; i < password_edit_->count(); ++i) {
    if (AsciiEqualIgnoreCase(FromQString(password_edit_->itemText(i)), password)) return;
  }
  // Adding to an empty drop-down makes the new item current and changes the edit text, so the text
  // is saved and put back.
  const QString text = password_edit_->currentText();
  password_edit_->addItem(ToQString(password));
  password_edit_->setEditText(text);
}

void AddPasswordPage::Forget() {
  password_edit_->clear();
  password_edit_->clearEditText();
}

QPushButton& AddPasswordPage::Button(const char* name) const { return FindButton(*this, name); }

}  // namespace quorvex::ui
