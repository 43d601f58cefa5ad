#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "project/line_list.h"
#include "project/preference_values.h"
#include "project/settings_list.h"

namespace quorvex {

// ProjectFileName of a project that has no file.
inline constexpr std::string_view kUntitledProject = "Untitled";

// The live values of the project page's four fields (keys WebDir, StartPage,
// Title and WebExFile).
struct ProjectFields {
  std::string web_dir;
  std::string start_page;
  std::string title;
  std::string output_file;

  bool operator==(const ProjectFields&) const = default;
};

// The open project: its settings, page passwords, links and icon, the project
// page's fields, and the working copies that the preferences pages and the
// password page edit. The model asks the user nothing; the front ends fill the
// working copies and call the operations below. Used from the user-interface
// thread only.
//
// PagesForPasswords and PagePasswords are parallel (line i of PagePasswords is
// the password of the page in line i of PagesForPasswords); the model copies
// them only together and whole, so they stay as parallel as the lists handed
// to it. The same holds for the working copies and the password page's copies.
class ProjectModel {
 public:
  // Every list and buffer empty, ProjectFileName "Untitled", ProjectModified
  // clear; the texts are empty until an open or a new project sets them.
  ProjectModel() = default;

  // Empties every list and buffer, the working copies and the password page's
  // lists included. ProjectFileName, ProjectModified, Fields and the other
  // texts are left to the caller (opening or starting a project sets them).
  void Clear();

  // Opens the preferences pages: copies IconData, LinksList, PrefsList and the
  // page password lists into their working copies and fills SetupWork with the
  // installer keys of PrefsWork. The page then sets its controls from PrefsList
  // (PreferenceValues::FromSettings).
  void BeginPreferences();
  // OK of the preferences pages: puts the working copies back, with the
  // installer keys taken from SetupWork and the seventeen preference keys from
  // `controls`, empties IconWork, PrefsWork and SetupWork, and marks the
  // project modified even when nothing changed.
  void CommitPreferences(const PreferenceValues& controls);
  // Cancel of the preferences pages: empties IconWork and PrefsWork and
  // changes nothing else.
  void DiscardPreferences();

  // Opens the password page (the preferences pages are open): copies the page
  // password working lists into PasswordPageItems and PasswordPageList, and
  // WebPassword of PrefsWork into SitePassword.
  void BeginPasswordPage();
  // OK of the password page: puts its copies back into the working lists and
  // PrefsWork (WebPassword removed when SitePassword is empty, EncryptWholeSite
  // "1" or "0"). Its Cancel calls nothing.
  void CommitPasswordPage(bool encrypt_whole_site);

  std::string ProjectFileName{kUntitledProject};
  bool ProjectModified = false;
  SettingsList PrefsList;
  LineList PagesForPasswords;
  LineList PagePasswords;
  // Kept, saved and restored; its lines mean nothing to the model.
  LineList LinksList;
  // An icon file's bytes; 50 bytes or fewer count as no icon.
  std::vector<uint8_t> IconData;
  ProjectFields Fields;
  // The value of LastCompiled, or "Unknown".
  std::string CompileDateLbl;
  // The animation that the preferences page previews: "default.avi" or
  // "def.avi" in the working directory.
  std::string PreviewFile;

  // Working copies, filled while the preferences pages are open. PrefsWork,
  // SetupWork and IconWork are empty while the pages are closed (PrefsWork also
  // serves the compile as scratch); the line lists keep their last contents.
  SettingsList PrefsWork;
  SettingsList SetupWork;
  LineList PagePasswordsWork;
  LineList PagesForPasswordsWork;
  LineList LinksWork;
  std::vector<uint8_t> IconWork;

  // The password page's copies: the items of its page list box, the passwords
  // parallel to them, and the whole-site password being edited.
  LineList PasswordPageItems;
  LineList PasswordPageList;
  std::string SitePassword;

  bool operator==(const ProjectModel&) const = default;
};

// Sets the nine flags that a new project without a defaults file starts with,
// each "1": AllowFind, AllowSearch, AllowPrint, AllowHome, AllowMenu, Maximize,
// AllowMail, AllowSource, AllowFavorites.
void NewProjectDefaults(SettingsList& settings);

}  // namespace quorvex
