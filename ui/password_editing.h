#pragma once

#include <QObject>
#include <functional>

#include "project/project_model.h"
#include "ui/page_table.h"
#include "ui/password_pages.h"
#include "ui/user_questions.h"

namespace quorvex::ui {

// The handlers of the password page and the add-password page. Three levels
// of state, each handed up only by an OK: the add-password page's fields, the
// password page's copies in the model (PasswordPageItems, PasswordPageList,
// SitePassword), and the preferences' working copies. Every password that
// enters is checked by the one password rule; none is shown in the clear.
class PasswordEditing final : public QObject {
  Q_OBJECT

 public:
  // REQUIRES: the arguments outlive this object. `show_page` shows a page of
  // the main window with its transition.
  PasswordEditing(ProjectModel& model, UserQuestions& questions, PasswordPage& list,
                  AddPasswordPage& entry, std::function<void(Page)> show_page);

  // Entering the password page from the preferences page.
  void SetPasswordsClick();
  void NewPassBtnClick();
  void EditPassBtnClick();
  void DeletePassBtnClick();
  void WebSitePassBtnClick();
  void OKPageEncryptBtnClick();
  void CancelPageEncryptBtnClick();
  void EncryptPageEditBtnClick();
  void PassOKBtnClick();
  void PassCancelBtnClick();

  // The opening of the preferences: the whole-site box as the project has it.
  void ShowWholeSiteSetting();
  // Open and New: the remembered passwords and the password field are
  // emptied.
  void ResetPasswordPage();

 private:
  void Refuse(const std::string& message);
  // A page as the add-password page's field shows it: whole, since the field
  // reads a relative page as one of the web directory.
  static std::string FieldForm(const std::string& page);

  ProjectModel& model_;
  UserQuestions& questions_;
  PasswordPage& list_;
  AddPasswordPage& entry_;
  std::function<void(Page)> show_page_;
};

}  // namespace quorvex::ui
