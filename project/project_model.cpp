/*
 * Edits pass through two layers of copies: the preferences pages change working copies of the live
 * project, and the password page changes copies of those. Each Begin call fills one layer, and the
 * matching Commit call writes it back one level. A password page edit therefore reaches the live
 * lists only once CommitPreferences has run too, and BeginPasswordPage relies on working lists
 * that BeginPreferences has filled.
 */
#include "project/project_model.h"

#include "project/setting_keys.h"

namespace quorvex {

void ProjectModel::Clear() {
  PrefsList.Clear();
  PagesForPasswords.Clear();
  PagePasswords.Clear();
  LinksList.Clear();
  IconData.clear();
  PrefsWork.Clear();
  SetupWork.Clear();
  PagePasswordsWork.Clear();
  PagesForPasswordsWork.Clear();
  LinksWork.Clear();
  IconWork.clear();
  PasswordPageItems.Clear();
  PasswordPageList.Clear();
}

void ProjectModel::BeginPreferences() {
  IconWork = IconData;
  LinksWork = LinksList;
  PrefsWork = PrefsList;
  PagePasswordsWork = PagePasswords;
  PagesForPasswordsWork = PagesForPasswords;
  SetupWork.Clear();
  for (const InstallerKey& key : kInstallerKeys)
    SetupWork.SetValue(key.setup_work_name, PrefsWork.Value(key.prefs_name));
}

void ProjectModel::CommitPreferences(const PreferenceValues& controls) {
  IconData = IconWork;
  // Has to run before PrefsWork is copied to PrefsList, or the installer edits would be lost. An
  // empty SetupWork value deletes its key from PrefsWork.
  for (const InstallerKey& key : kInstallerKeys)
    PrefsWork.SetValue(key.prefs_name, SetupWork.Value(key.setup_work_name));
  SetupWork.Clear();
  PrefsList = PrefsWork;
  // Stored after the whole-list copy, which would otherwise overwrite the values from the
  // controls.
  controls.StoreIn(PrefsList);
  IconWork.clear();
  PrefsWork.Clear();
  PagesForPasswords = PagesForPasswordsWork;
  PagePasswords = PagePasswordsWork;
  LinksList = LinksWork;
  ProjectModified = true;
}

void ProjectModel::DiscardPreferences() {
  IconWork.clear();
  PrefsWork.Clear();
}

void ProjectModel::BeginPasswordPage() {
  PasswordPageItems = PagesForPasswordsWork;
  PasswordPageList = PagePasswordsWork;
  SitePassword = PrefsWork.Value(kWebPassword);
}

void ProjectModel::CommitPasswordPage(bool encrypt_whole_site) {
  PagesForPasswordsWork = PasswordPageItems;
  PagePasswordsWork = PasswordPageList;
  PrefsWork.SetValue(kWebPassword, SitePassword);
  PrefsWork.SetValue(kEncryptWholeSite, encrypt_whole_site ? "1" : "0");
}

void NewProjectDefaults(SettingsList& settings) {
  for (const std::string_view key : {kAllowFind, kAllowSearch, kAllowPrint, kAllowHome, kAllowMenu,
                                     kMaximize, kAllowMail, kAllowSource, kAllowFavorites})
    settings.SetValue(key, "1");
}

}  // namespace quorvex
