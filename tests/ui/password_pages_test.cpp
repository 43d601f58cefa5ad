/*
 * Clicks through the password pages of a running window and checks how far an entry has travelled
 * after each confirmation. A page and its password go from the add-password page into the list on
 * the password page, from there into the working copies, and from those into the project when the
 * preferences are accepted. Pages and passwords sit in parallel lists, so the tests compare both
 * sides in the same order. Dialog answers are staged on questions_ before the click that opens the
 * dialog, and what was asked is read back afterwards.
 */
#include "ui/password_pages.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <filesystem>
#include <string>

#include "project/setting_keys.h"
#include "tests/support/sibling_site.h"
#include "tests/ui/window_fixture.h"

namespace quorvex::testing {
namespace {

using ui::Page;

// The password pages in the real window over the real project model, with
// the web directory root/site (WriteSiteAndSibling) and the preferences open.
class PasswordPagesTest : public WindowTest {
 protected:
  // Leaves the window on the preferences with web_dir already set, so a test can go straight to
  // pressing SetPasswords. A test that changes the project's lists after this must reopen the
  // preferences to see them on the page.
  void SetUp() override {
    WindowTest::SetUp();
    WriteSiteAndSibling(temp_.Path());
    Start();
    FinishTransition();
    Model().Fields.web_dir = At("site");
    window_->PrefsBtnClick();
  }
  ProjectModel& Model() { return window_->Core().Model(); }
  void Press(const char* button) { QTest::mouseClick(Find(button), Qt::LeftButton); }
  QListWidget* PageBox() { return Find<QListWidget>("PageBox"); }
  QComboBox* PasswordEdit() { return Find<QComboBox>("PasswordEdit"); }
  // Shares its name with the alias ui::Page. Page::kPassword still compiles inside the tests
  // because a name before :: is looked up among types and namespaces only, while
  // Page("index.html") finds this function. The path is joined as text, so a ".." in name stays in
  // the result.
  std::string Page(const char* name) { return At("site") + "/" + name; }

  // Add on the password page, then the add-password page filled and accepted.
  void AddEntry(const std::string& page, const std::string& password) {
    Press("NewPassBtn");
    // An ASSERT leaves only the function it stands in, so a failure here ends AddEntry while the
    // calling test carries on. It also requires the helper to return void.
    ASSERT_EQ(window_->CurrentPage(), Page::kAddPassword);
    Find<QLineEdit>("EncryptPageEdit")->setText(QString::fromStdString(page));
    PasswordEdit()->setEditText(QString::fromStdString(password));
    Press("PassOKBtn");
    // A refused entry would stay on the add-password page and fail here, so use this helper only
    // for input that should be accepted.
    ASSERT_EQ(window_->CurrentPage(), Page::kPassword);
  }
  // Row must exist. The click goes to the viewport because that is the widget of an item view that
  // receives mouse events, and visualItemRect gives its result in viewport coordinates.
  void Select(int row) {
    const QRect place = PageBox()->visualItemRect(PageBox()->item(row));
    QTest::mouseClick(PageBox()->viewport(), Qt::LeftButton, {}, place.center());
  }
  // Items come back in row order, so comparing with a vector checks the order of the entries as
  // well as their text.
  std::vector<std::string> Listed() {
    std::vector<std::string> items;
    for (int row = 0; row < PageBox()->count(); ++row) {
      items.push_back(PageBox()->item(row)->text().toStdString());
    }
    return items;
  }
};

TEST_F(PasswordPagesTest, EachLevelIsHandedUpOnlyByItsOK) {
  Press("SetPasswords");
  EXPECT_EQ(window_->CurrentPage(), Page::kPassword);

  // Cancel of the add-password page changes nothing.
  Press("NewPassBtn");
  Find<QLineEdit>("EncryptPageEdit")->setText(QString::fromStdString(Page("index.html")));
  PasswordEdit()->setEditText("tide-42$");
  Press("PassCancelBtn");
  EXPECT_EQ(window_->CurrentPage(), Page::kPassword);
  EXPECT_TRUE(Listed().empty());

  // Its OK reaches the list, not yet the working copies.
  AddEntry(Page("index.html"), "tide-42$");
  EXPECT_EQ(Listed(), std::vector<std::string>{Page("index.html")});
  EXPECT_TRUE(Model().PagesForPasswordsWork.Empty());

  // Cancel of the password page drops nothing it was handed yet keeps the
  // list until the page is entered again, which starts from the working copies.
  Press("CancelPageEncryptBtn");
  EXPECT_EQ(window_->CurrentPage(), Page::kPrefs);
  EXPECT_TRUE(Model().PagesForPasswordsWork.Empty());
  Press("SetPasswords");
  EXPECT_TRUE(Listed().empty());

  // The password page's OK reaches the working copies; the preferences' OK
  // the project.
  AddEntry(Page("index.html"), "tide-42$");
  Press("OKPageEncryptBtn");
  // Text() ends every item with a line break, the last one included, so a single entry reads as
  // the page followed by "\r\n".
  EXPECT_EQ(Model().PagesForPasswordsWork.Text(), Page("index.html") + "\r\n");
  EXPECT_EQ(Model().PagePasswordsWork.Text(), "tide-42$\r\n");
  EXPECT_TRUE(Model().PagesForPasswords.Empty());
  window_->OKBtnClick();
  EXPECT_EQ(Model().PagesForPasswords.Text(), Page("index.html") + "\r\n");
  EXPECT_EQ(Model().PagePasswords.Text(), "tide-42$\r\n");

  // A Cancel of the preferences drops everything the pages handed up.
  window_->PrefsBtnClick();
  Press("SetPasswords");
  AddEntry(Page("sub/page.html"), "reef#7");
  Press("OKPageEncryptBtn");
  window_->CancelBtnClick();
  // The one page left is index.html from the earlier OK; sub/page.html had got only as far as the
  // working copies.
  EXPECT_EQ(Model().PagesForPasswords.Count(), 1);
}

// Pages are matched without regard to case. The second add therefore leaves one row, which keeps
// the first spelling, index.html, and takes the new password, second-pw2.
TEST_F(PasswordPagesTest, AddingAListedPageInAnotherCaseReplacesItsPassword) {
  Press("SetPasswords");
  AddEntry(Page("index.html"), "first-pw1");
  AddEntry(Page("INDEX.html"), "second-pw2");
  EXPECT_EQ(Listed(), std::vector<std::string>{Page("index.html")});
  EXPECT_EQ(Model().PasswordPageList.Text(), "second-pw2\r\n");
}

// The OK goes by the page that was typed, not by the row being edited. Changing index.html to
// sub/page.html thus appends a row, and the original keeps first-pw1.
TEST_F(PasswordPagesTest, EditingAnEntryToAnotherPageAddsASecondEntry) {
  Press("SetPasswords");
  AddEntry(Page("index.html"), "first-pw1");
  Select(0);
  Press("EditPassBtn");
  ASSERT_EQ(window_->CurrentPage(), Page::kAddPassword);
  EXPECT_EQ(Find<QLineEdit>("EncryptPageEdit")->text().toStdString(), Page("index.html"));
  EXPECT_EQ(PasswordEdit()->currentText().toStdString(), "first-pw1");
  Find<QLineEdit>("EncryptPageEdit")->setText(QString::fromStdString(Page("sub/page.html")));
  PasswordEdit()->setEditText("other-pw2");
  Press("PassOKBtn");
  EXPECT_EQ(Listed(), (std::vector<std::string>{Page("index.html"), Page("sub/page.html")}));
  EXPECT_EQ(Model().PasswordPageList.Text(), "first-pw1\r\nother-pw2\r\n");
}

TEST_F(PasswordPagesTest, DeletingTheOnlyEntryAsksAndEmptiesBothLists) {
  // The entry is put straight into the project, page and password at the same index, instead of
  // being typed in.
  Model().PagesForPasswords.Add(Page("index.html"));
  Model().PagePasswords.Add("first-pw1");
  // Leaving and reopening the preferences loads the changed project lists into the working copies
  // that the password page starts from.
  window_->CancelBtnClick();
  window_->PrefsBtnClick();
  Press("SetPasswords");
  Select(0);

  questions_.ExpectConfirm(false);
  Press("DeletePassBtn");
  EXPECT_EQ(questions_.asked.back().text,
            "Are you sure you wish to remove the selected entry\n\rand its password ?");
  EXPECT_EQ(Listed().size(), 1u);

  questions_.ExpectConfirm(true);
  Press("DeletePassBtn");
  EXPECT_TRUE(Listed().empty());
  EXPECT_TRUE(Model().PasswordPageList.Empty());
  // Deleting changed only the page's own lists; this OK is what carries the empty lists to the
  // working copies.
  Press("OKPageEncryptBtn");
  EXPECT_TRUE(Model().PagesForPasswordsWork.Empty());
  EXPECT_TRUE(Model().PagePasswordsWork.Empty());
}

TEST_F(PasswordPagesTest, AnyMouseButtonOnAnItemEnablesEditAndDelete) {
  Press("SetPasswords");
  AddEntry(Page("index.html"), "first-pw1");
  auto* viewport = PageBox()->viewport();
  // Lies 60 pixels under the middle of the only row, to land on the blank part of the list. A row
  // taller than 120 pixels would catch the click and break the next two checks.
  const QPoint below = PageBox()->visualItemRect(PageBox()->item(0)).center() + QPoint(0, 60);
  QTest::mouseClick(viewport, Qt::LeftButton, {}, below);
  EXPECT_FALSE(Find("EditPassBtn")->isEnabled());
  EXPECT_FALSE(Find("DeletePassBtn")->isEnabled());
  QTest::mouseClick(viewport, Qt::RightButton, {},
                    PageBox()->visualItemRect(PageBox()->item(0)).center());
  EXPECT_TRUE(Find("EditPassBtn")->isEnabled());
  EXPECT_TRUE(Find("DeletePassBtn")->isEnabled());
  // The right button selected the entry: Edit opens it.
  Press("EditPassBtn");
  EXPECT_EQ(window_->CurrentPage(), Page::kAddPassword);
  EXPECT_EQ(Find<QLineEdit>("EncryptPageEdit")->text().toStdString(), Page("index.html"));
}

TEST_F(PasswordPagesTest, EditAndDeleteWithoutASelectionDoNothing) {
  Press("SetPasswords");
  AddEntry(Page("index.html"), "first-pw1");
  // Drops the selection but leaves the current item as it was, so code that went by the current
  // row would still find an entry to edit or delete.
  PageBox()->clearSelection();
  Press("EditPassBtn");
  EXPECT_EQ(window_->CurrentPage(), Page::kPassword);
  // Yes is staged so that a delete which ignored the missing selection would go through and show
  // up as a lost entry.
  questions_.ExpectConfirm(true);
  Press("DeletePassBtn");
  EXPECT_EQ(Listed().size(), 1u);
}

TEST_F(PasswordPagesTest, TheWholeSiteBoxAndItsPassword) {
  Press("SetPasswords");
  EXPECT_FALSE(Find("WebSitePassBtn")->isEnabled());
  Press("EncryptWholeSite");
  EXPECT_TRUE(Find("WebSitePassBtn")->isEnabled());

  questions_.ExpectPassword("harbour-9!");
  Press("WebSitePassBtn");
  EXPECT_EQ(questions_.asked.back().text, "Set Password");
  EXPECT_EQ(questions_.asked.back().current, "");
  // Cancelling the prompt keeps the password; a blank one is refused.
  questions_.ExpectPassword(std::nullopt);
  Press("WebSitePassBtn");
  EXPECT_EQ(questions_.asked.back().current, "harbour-9!");
  questions_.ExpectPassword("   ");
  // The blank password brings up a message box after the prompt, so both answers have to be staged
  // before the click.
  questions_.ExpectAsk(MessageAnswer::kOk);
  Press("WebSitePassBtn");
  EXPECT_EQ(Model().SitePassword, "harbour-9!");

  // The box survives a Cancel of the password page.
  Press("CancelPageEncryptBtn");
  Press("SetPasswords");
  EXPECT_TRUE(Find<QCheckBox>("EncryptWholeSite")->isChecked());
  Press("OKPageEncryptBtn");
  EXPECT_EQ(Model().PrefsWork.Value(kEncryptWholeSite), "1");
  // The Cancel dropped the password; it comes from the working copies again.
  EXPECT_EQ(Model().PrefsWork.IndexOfName(kWebPassword), -1);

  Press("SetPasswords");
  questions_.ExpectPassword("harbour-9!");
  Press("WebSitePassBtn");
  Press("OKPageEncryptBtn");
  EXPECT_EQ(Model().PrefsWork.Value(kWebPassword), "harbour-9!");

  // Accepting an empty password removes it at the page's OK.
  Press("SetPasswords");
  questions_.ExpectPassword("");
  Press("WebSitePassBtn");
  Press("OKPageEncryptBtn");
  EXPECT_EQ(Model().PrefsWork.IndexOfName(kWebPassword), -1);
}

TEST_F(PasswordPagesTest, MissingPageOrPasswordAndUnusablePasswordsAreRefused) {
  Press("SetPasswords");
  // The last two cases lie close to the web directory on purpose. The path of site2 begins with
  // that of site, so a prefix test without a separator would let it in, and site/../site2 begins
  // with "site/" yet resolves outside.
  const struct {
    std::string page;
    const char* password;
    std::string message;
  } cases[] = {
      {"", "first-pw1", "Both the page and the password need to be supplied"},
      {Page("index.html"), "", "Both the page and the password need to be supplied"},
      {Page("index.html"), " \t ", "password"},
      {At("site2/index.html"), "first-pw1", "is not within your stated Web Directory :"},
      {At("site/../site2/index.html"), "first-pw1", "is not within your stated Web Directory :"},
  };
  for (const auto& c : cases) {
    Press("NewPassBtn");
    Find<QLineEdit>("EncryptPageEdit")->setText(QString::fromStdString(c.page));
    PasswordEdit()->setEditText(c.password);
    questions_.ExpectAsk(MessageAnswer::kOk);
    Press("PassOKBtn");
    EXPECT_EQ(window_->CurrentPage(), Page::kAddPassword) << c.page;
    EXPECT_NE(questions_.asked.back().text.find(c.message), std::string::npos)
        << questions_.asked.back().text;
    // The refusal left the add-password page open, so it is closed here to let the next case start
    // from NewPassBtn.
    Press("PassCancelBtn");
  }
  EXPECT_TRUE(Listed().empty());
}

TEST_F(PasswordPagesTest, APageTypedWithoutItsFolderIsAPageOfTheWebDirectory) {
  Press("SetPasswords");
  AddEntry("sub/page.html", "first-pw1");
  AddEntry("index.html", "first-pw1");
  EXPECT_EQ(Listed(), (std::vector<std::string>{Page("sub/page.html"), Page("index.html")}));

  // Still held to the web directory.
  Press("NewPassBtn");
  Find<QLineEdit>("EncryptPageEdit")->setText("../site2/index.html");
  PasswordEdit()->setEditText("first-pw1");
  questions_.ExpectAsk(MessageAnswer::kOk);
  Press("PassOKBtn");
  EXPECT_EQ(window_->CurrentPage(), Page::kAddPassword);
  // rfind with position 0 tests for a prefix: the message must open with the typed page joined to
  // the web directory, its ".." left unresolved.
  EXPECT_EQ(questions_.asked.back().text.rfind(Page("../site2/index.html") + "\r\n", 0), 0u)
      << questions_.asked.back().text;
  EXPECT_EQ(Listed().size(), 2u);
}

TEST_F(PasswordPagesTest, TheChooserRefusesAPageThatLeavesTheWebDirectory) {
  // Makes site/escape a link to site2, so site/escape/index.html looks like a page of the site
  // although the file lies outside. Only a check that follows links can refuse it.
  std::filesystem::create_symlink(At("site2"), At("site/escape"));
  Press("SetPasswords");
  Press("NewPassBtn");
  const struct {
    std::string chosen;
    std::string listed;  // "" when refused
  } cases[] = {
      {At("site/sub/page.html"), Page("sub/page.html")},
      {At("site2/index.html"), ""},
      {At("site/escape/index.html"), ""},
      {At("site/../site2/index.html"), ""},
  };
  for (const auto& c : cases) {
    // Empties the field first, so that an empty field after a refusal proves the chosen path was
    // not entered, rather than showing what the previous case left.
    Find<QLineEdit>("EncryptPageEdit")->clear();
    questions_.ExpectOpen(c.chosen);
    if (c.listed.empty()) questions_.ExpectAsk(MessageAnswer::kOk);
    Find<QAction>("EncryptPageEditBtn")->trigger();
    EXPECT_EQ(Find<QLineEdit>("EncryptPageEdit")->text().toStdString(), c.listed) << c.chosen;
    const FileDialogOptions& dialog = questions_.dialogs.back();
    EXPECT_EQ(dialog.title, "Choose The Page To Encrypt");
    EXPECT_EQ(dialog.initial_directory, At("site"));
    if (c.listed.empty()) {
      // The message quotes the path as it was chosen, with links and ".." unresolved, followed by
      // the web directory.
      EXPECT_EQ(questions_.asked.back().text,
                c.chosen + "\r\nis not within your stated Web Directory :\r\n\r\n" + At("site"));
    }
  }
}

TEST_F(PasswordPagesTest, AcceptedPasswordsAreOfferedMaskedUntilANewProject) {
  Press("SetPasswords");
  AddEntry(Page("index.html"), "first-pw1");
  // Differs from the first password only in case, so it is not offered a second time: three
  // accepted entries leave two items, and the first spelling stays.
  AddEntry(Page("sub/page.html"), "FIRST-PW1");
  AddEntry(Page("sub/page.html"), "second-pw2");
  QComboBox* passwords = PasswordEdit();
  ASSERT_EQ(passwords->count(), 2);
  EXPECT_EQ(passwords->itemText(0).toStdString(), "first-pw1");
  EXPECT_EQ(passwords->lineEdit()->echoMode(), QLineEdit::Password);
  // An editable combo box gets a completer by default, which could suggest remembered passwords in
  // plain text while typing.
  EXPECT_EQ(passwords->completer(), nullptr);

  // The drop-down draws bullets, never the passwords.
  auto* delegate = qobject_cast<QStyledItemDelegate*>(passwords->view()->itemDelegate());
  ASSERT_NE(delegate, nullptr);
  EXPECT_EQ(delegate->displayText(passwords->itemText(0), QLocale()), QString(9, QChar(0x25CF)));

  // Add starts empty but offers them; New forgets them.
  Press("NewPassBtn");
  EXPECT_EQ(passwords->currentText(), "");
  EXPECT_EQ(passwords->count(), 2);
  Press("PassCancelBtn");
  Press("CancelPageEncryptBtn");
  window_->CancelBtnClick();
  window_->NewBtnClick();
  EXPECT_EQ(passwords->count(), 0);
}

}  // namespace
}  // namespace quorvex::testing
