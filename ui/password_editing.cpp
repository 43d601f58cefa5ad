/*
 * Carries entries between the add-password page, the password page and the model's copies of the
 * protected pages. The page list and the password list run parallel, and a row number taken from
 * the list widget indexes both, so the widget is redrawn from the model after each change to them.
 * An entry reaches the lists only through PassOKBtnClick, and the lists go on to the preferences
 * only through CommitPasswordPage at the password page's OK.
 */
#include "ui/password_editing.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "project/password_rules.h"
#include "project/protected_pages.h"
#include "project/setting_keys.h"
#include "ui/file_dialogs.h"

namespace quorvex::ui {

PasswordEditing::PasswordEditing(ProjectModel& model, UserQuestions& questions, PasswordPage& list,
                                 AddPasswordPage& entry, std::function<void(Page)> show_page)
    : model_(model),
      questions_(questions),
      list_(list),
      entry_(entry),
      show_page_(std::move(show_page)) {
  const struct {
    QPushButton& button;
    void (PasswordEditing::*click)();
  } handlers[] = {
      {list_.Button("NewPassBtn"), &PasswordEditing::NewPassBtnClick},
      {list_.Button("EditPassBtn"), &PasswordEditing::EditPassBtnClick},
      {list_.Button("DeletePassBtn"), &PasswordEditing::DeletePassBtnClick},
      {list_.Button("WebSitePassBtn"), &PasswordEditing::WebSitePassBtnClick},
      {list_.Button("OKPageEncryptBtn"), &PasswordEditing::OKPageEncryptBtnClick},
      {list_.Button("CancelPageEncryptBtn"), &PasswordEditing::CancelPageEncryptBtnClick},
      {entry_.Button("PassOKBtn"), &PasswordEditing::PassOKBtnClick},
      {entry_.Button("PassCancelBtn"), &PasswordEditing::PassCancelBtnClick},
  };
  for (const auto& row : handlers) connect(&row.button, &QPushButton::clicked, this, row.click);
  connect(&entry_, &AddPasswordPage::ChoosePage, this, &PasswordEditing::EncryptPageEditBtnClick);
}

// Only the stored text "1" checks the box. setChecked does not emit clicked, the signal that the
// page's own rule listens to, so the password button's state has to be brought in line by a direct
// call.
void PasswordEditing::ShowWholeSiteSetting() {
  list_.EncryptWholeSite().setChecked(model_.PrefsList.Value(kEncryptWholeSite) == "1");
  list_.ApplyWholeSiteRule();
}

void PasswordEditing::ResetPasswordPage() { entry_.Forget(); }

void PasswordEditing::SetPasswordsClick() {
  model_.BeginPasswordPage();
  list_.ShowPages(model_.PasswordPageItems);
  show_page_(Page::kPassword);
}

void PasswordEditing::NewPassBtnClick() {
  // Empty fields also tell ApplyEdits, through EntryTyped, that nothing has been entered, so it
  // cancels this page rather than running its OK.
  entry_.Fill("", "");
  show_page_(Page::kAddPassword);
}

void PasswordEditing::EditPassBtnClick() {
  const std::optional<int> row = list_.FirstSelected();
  if (!row) return;
  entry_.Fill(FieldForm(model_.PasswordPageItems[*row]), model_.PasswordPageList[*row]);
  show_page_(Page::kAddPassword);
}

void PasswordEditing::DeletePassBtnClick() {
  if (!questions_.Confirm(
          "Are you sure you wish to remove the selected entry\n\rand its password ?"))
    return;
  const std::optional<int> row = list_.LastSelected();
  if (!row) return;
  // Both lists lose the same row, or the passwords below it would belong to the wrong pages. With
  // rows 0 to 2 and row 1 deleted, the old row 2 becomes row 1 in each.
  model_.PasswordPageItems.Delete(*row);
  model_.PasswordPageList.Delete(*row);
  list_.ShowPages(model_.PasswordPageItems);
}

void PasswordEditing::WebSitePassBtnClick() {
  const std::optional<std::string> password = questions_.AskPassword(
      "Set Password", "Supply A Password For Entire Site", model_.SitePassword);
  if (!password) return;
  // An empty password removes the site's password at the page's OK.
  if (!password->empty()) {
    if (const std::optional<std::string> problem = PasswordProblem(*password)) {
      Refuse(*problem);
      return;
    }
  }
  model_.SitePassword = *password;
}

void PasswordEditing::OKPageEncryptBtnClick() {
  model_.CommitPasswordPage(list_.EncryptWholeSite().isChecked());
  show_page_(Page::kPrefs);
}

void PasswordEditing::CancelPageEncryptBtnClick() { show_page_(Page::kPrefs); }

void PasswordEditing::EncryptPageEditBtnClick() {
  const std::string& web_dir = model_.Fields.web_dir;
  const std::optional<std::string> page =
      questions_.ChooseOpenFile(PageChooser("Choose The Page To Encrypt", web_dir));
  if (!page) return;
  if (PageInWebDirectory(web_dir, *page)) {
    // The full path: OK lists it in the web directory's spelling.
    entry_.SetPage(FieldForm(*page));
  } else {
    Refuse(OutsideWebDirectoryText(*page, web_dir));
  }
}

// The checks run before any change, so a refusal leaves the lists untouched and the add-password
// page open. ApplyEdits relies on this: it sees a refusal by the page still being shown after the
// call.
void PasswordEditing::PassOKBtnClick() {
  std::string page = entry_.Page();
  const std::string password = entry_.Password();
  if (page.empty() || password.empty()) {
    Refuse("Both the page and the password need to be supplied");
    return;
  }
  if (const std::optional<std::string> problem = PasswordProblem(password)) {
    Refuse(*problem);
    return;
  }
  // A page typed without its folder is a page of the site, not of the folder
  // the program happened to start in.
  const std::string& web_dir = model_.Fields.web_dir;
  // front() is valid because an empty page was refused above. With web_dir "/srv/site",
  // "docs/a.html" becomes "/srv/site/docs/a.html", while "/srv/site/a.html" stays as typed.
  if (page.front() != '/' && !web_dir.empty()) page = web_dir + "/" + page;
  // A typed page is held to the chooser's rule: the compile could never
  // protect a page outside the site.
  const std::optional<std::string> listed = PageInWebDirectory(web_dir, page);
  if (!listed) {
    Refuse(OutsideWebDirectoryText(page, web_dir));
    return;
  }
  ProtectPage(model_.PasswordPageItems, model_.PasswordPageList, *listed, password);
  entry_.Remember(password);
  list_.ShowPages(model_.PasswordPageItems);
  show_page_(Page::kPassword);
}

void PasswordEditing::PassCancelBtnClick() { show_page_(Page::kPassword); }

// With the relative web_dir "site", PassOKBtnClick would read a listed "site/a.html" as
// "site/site/a.html". When the program started in "/home/u", the field gets "/home/u/site/a.html"
// instead, which is not joined again.
std::string PasswordEditing::FieldForm(const std::string& page) {
  // The field reads a page without its folder as a page of the web
  // directory; a listed page relative to the folder the program started in
  // (a relative web directory) goes into it whole.
  if (page.empty() || page.front() == '/') return page;
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(page, error);
  return error ? page : whole.lexically_normal().string();
}

void PasswordEditing::Refuse(const std::string& message) {
  questions_.Ask(MessageKind::kError, "Error", message, MessageButtons::kOk);
}

}  // namespace quorvex::ui
