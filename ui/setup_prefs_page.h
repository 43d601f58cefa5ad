#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <string>

#include "project/settings_list.h"
#include "ui/user_questions.h"
#include "ui/widgets/balloon_hint.h"

namespace quorvex::ui {

// The installer preferences page: how the installation package is made and
// what it asks of the person installing. It edits SetupWork, whose ten keys
// it holds in these forms:
//   SetUpSeperateData, EncryptInstall, UserDetails, ShowLicence  "1" or "0"
//   SetupExe     the package's path as typed or chosen
//   ProgramDir   the program directory's name as typed
//   DestDir      "Program Files", "Desktop", "Windows" or "Setup Directory"
//                (anything else reads as "Program Files"); the list shows
//                what each means on this system
//   MailAddr     the address for the user details
//   InstPasswordStr  the installer password
//   LicencePath  the licence text: the working directory's "deflic" once the
//                licence editor saved it, else the path it was loaded with
// The installer password lives only in the page: no control shows it.
class SetupPrefsPage final : public QWidget {
  Q_OBJECT

 public:
  // REQUIRES: the arguments outlive the page.
  SetupPrefsPage(UserQuestions& questions, BalloonHint& hints, QWidget* parent);

  // Sets the controls from SetupWork as the project model holds it (the ten
  // installer keys, spelled as kInstallerKeys' setup_work_name), the installer
  // password from InstPasswordStr; the licence editor works on the files of
  // `work_dir` (ends with "/").
  void Load(const SettingsList& setup_work, const std::string& work_dir);
  // OK of the page: checks it and writes all ten keys into `setup_work`;
  // false (after an error box, nothing written) when encryption is asked for
  // without a password or user details without a mail address.
  bool StoreIn(SettingsList& setup_work);
  // Writes all ten keys as the page shows them, unchecked and asking nothing.
  void Write(SettingsList& setup_work) const;
  // Open and New: empties FileNameBox and DirName and selects "Program Files".
  void Reset();

  QPushButton& OKBtn() { return *ok_btn_; }          // SetupPrefsOkBtn
  QPushButton& CancelBtn() { return *cancel_btn_; }  // SetUpPrefsCancelBtn

 private:
  QCheckBox* AddCheckBox(const char* name, const char* caption, QRect place, const char* hint);
  QPushButton* AddButton(const char* name, const char* caption, QRect place, const char* hint);
  // PasswordBtn, MailBtn and EditLicenceBtn follow their check boxes.
  void ApplyDependentControls();
  void FileNameBoxBtnClick();
  void PasswordBtnClick();
  void MailBtnClick();
  void EditLicenceBtnClick();

  UserQuestions& questions_;
  BalloonHint& hints_;
  QLineEdit* file_name_box_ = nullptr;
  QCheckBox* setup_seperate_data_ = nullptr;
  QCheckBox* encrypt_install_ = nullptr;
  QPushButton* password_btn_ = nullptr;
  QCheckBox* user_details_ = nullptr;
  QPushButton* mail_btn_ = nullptr;
  QCheckBox* show_licence_ = nullptr;
  QPushButton* edit_licence_btn_ = nullptr;
  QLineEdit* dir_name_ = nullptr;
  QComboBox* destination_ = nullptr;
  QPushButton* ok_btn_ = nullptr;
  QPushButton* cancel_btn_ = nullptr;

  std::string installer_password_;
  std::string mail_address_;
  std::string licence_path_;
  std::string work_dir_;
};

}  // namespace quorvex::ui
