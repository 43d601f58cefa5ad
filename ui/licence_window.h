#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <string>

#include "ui/user_questions.h"

namespace quorvex::ui {

// The licence text editor: a modal window over the text the installer shows
// before it installs. "&Save" writes the working directory's staged licence
// (kStagedLicenceFile), which becomes the project's "deflic" when its
// preferences are accepted and goes when they are cancelled; the other menu items
// load the text from, or save it to, a file of the user's choosing. Closing
// with edits that "&Save" has not written asks whether to write them first.
class LicenceWindow final : public QDialog {
  Q_OBJECT

 public:
  // Opens on the staged licence when `licence_path` names it, else on
  // `work_dir` + "deflic" when that file exists, else on `licence_path`; a file that cannot be read
  // is reported and the text starts empty. `work_dir` ends with "/". REQUIRES: `questions` outlives
  // the window.
  LicenceWindow(UserQuestions& questions, std::string work_dir, const std::string& licence_path,
                QWidget* parent);

  QPlainTextEdit& Editor() { return *editor_; }

  // Closes the window unless the user keeps it open to look after unsaved
  // edits (Exit, the window's close button and Escape all come here).
  void reject() override;

 signals:
  // "&Save" wrote the licence text to `path` (the staged licence).
  void LicenceSaved(const std::string& path);

 private:
  void AddMenu();
  void LoadFromFile();
  void SaveToFile();
  // Writes the text to "deflic"; false (after an error box) when it failed.
  bool Save();

  UserQuestions& questions_;
  std::string work_dir_;
  QPlainTextEdit* editor_ = nullptr;
};

}  // namespace quorvex::ui
