// The main window's side of the unsaved-changes question: the edits that the
// preferences and password pages hold until their OK buttons apply them.
#include <exception>

#include "app/custom_animation.h"
#include "project/preference_values.h"
#include "project/setting_keys.h"
#include "ui/main_window.h"

namespace quorvex::ui {
namespace {

// The add-password page holds a page or a password that its OK has not
// handed up.
bool EntryTyped(const AddPasswordPage& entry) {
  return !entry.Page().empty() || !entry.Password().empty();
}

}  // namespace

bool MainWindow::HoldsUnappliedEdits() {
  if (!preferences_open_) return false;
  const ProjectModel& model = core_.Model();
  if (HoldsStagedFiles(model, core_.State().WorkDir())) return true;
  if (CurrentPage() == Page::kAddPassword && EntryTyped(*add_password_page_)) return true;
  // What OK of every page now open would make of the project, against what
  // the same OKs would make of it with nothing changed: keys that the project
  // lacks and an OK only adds are no edit of the user's.
  ProjectModel unchanged = model;
  ProjectModel applied = model;
  try {
    unchanged.BeginPreferences();
    unchanged.BeginPasswordPage();
    unchanged.CommitPasswordPage(model.PrefsList.Value(kEncryptWholeSite) == "1");
    unchanged.CommitPreferences(PreferenceValues::FromSettings(model.PrefsList));
  } catch (const std::exception&) {
    return true;  // a value the page could not show: whatever it shows is an edit
  }
  switch (CurrentPage()) {
    case Page::kAddPassword:
    case Page::kPassword:
      applied.CommitPasswordPage(password_page_->EncryptWholeSite().isChecked());
      break;
    default:
      applied.BeginPasswordPage();
      applied.CommitPasswordPage(applied.PrefsWork.Value(kEncryptWholeSite) == "1");
      break;
  }
  if (CurrentPage() == Page::kSetupPrefs) setup_page_->Write(applied.SetupWork);
  if (CurrentPage() == Page::kLinkBtn) link_page_->StoreIn(applied.LinksWork);
  applied.CommitPreferences(prefs_page_->Values());
  return applied.PrefsList != unchanged.PrefsList || applied.IconData != unchanged.IconData ||
         applied.PagesForPasswords != unchanged.PagesForPasswords ||
         applied.PagePasswords != unchanged.PagePasswords ||
         applied.LinksList != unchanged.LinksList;
}

bool MainWindow::ApplyEdits() {
  if (!preferences_open_) return true;
  // Each open page hands its edits up as its OK does, up to the preferences'
  // OK; a page that refuses a value stays open and ends the climb.
  switch (CurrentPage()) {
    case Page::kAddPassword:
      if (!EntryTyped(*add_password_page_)) {
        password_editing_->PassCancelBtnClick();
      } else {
        password_editing_->PassOKBtnClick();
        if (CurrentPage() == Page::kAddPassword) return false;
      }
      [[fallthrough]];
    case Page::kPassword:
      password_editing_->OKPageEncryptBtnClick();
      break;
    case Page::kSetupPrefs:
      SetupPrefsOkBtnClick();
      if (CurrentPage() == Page::kSetupPrefs) return false;
      break;
    case Page::kLinkBtn:
      OKLinkBtnClick();
      break;
    case Page::kPrefs:
      break;
    case Page::kProject:
    case Page::kCompile:
      return true;
  }
  return ApplyPreferences();
}

}  // namespace quorvex::ui
