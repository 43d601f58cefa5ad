#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QWidget>
#include <string>

#include "project/project_model.h"
#include "ui/user_questions.h"
#include "ui/widgets/balloon_hint.h"
#include "ui/widgets/path_label.h"

namespace quorvex::ui {

// The project page: the open project's name and last compile, and the four
// fields that say what to compile, with their choosers. The fields are the
// model's live values: what the user types or chooses goes into the model
// at once and marks the project modified, so the questions before closing,
// opening or starting another project protect it.
class ProjectPage final : public QWidget {
  Q_OBJECT

 public:
  // REQUIRES: the arguments outlive the page.
  ProjectPage(ProjectModel& model, UserQuestions& questions, BalloonHint& hints, QWidget* parent);

  // Shows the model's name (red while modified; shown escaped,
  // platform/shown_text.h), fields and compile date.
  void ShowProject();

  QPushButton& PrefsBtn() { return *prefs_btn_; }

 private:
  QLineEdit* AddField(const char* name, const char* caption, int label_top, QRect place,
                      const char* hint, std::string ProjectFields::*field, const char* glyph,
                      void (ProjectPage::*chooser)());
  void WebDirEditBtnClick();
  void StartPageEditBtnClick();
  void OutputEditBtnClick();
  // The user changed a field: the model takes its text and the project is
  // marked modified.
  void TakeField(std::string ProjectFields::*field, const QString& text);
  // ProjectLbl in red while the project is modified, else black.
  void ShowModifiedMark();

  ProjectModel& model_;
  UserQuestions& questions_;
  BalloonHint& hints_;
  PathLabel* project_lbl_ = nullptr;
  QLabel* compile_date_lbl_ = nullptr;
  QLineEdit* web_dir_edit_ = nullptr;
  QLineEdit* start_page_edit_ = nullptr;
  QLineEdit* title_edit_ = nullptr;
  QLineEdit* output_edit_ = nullptr;
  QPushButton* prefs_btn_ = nullptr;
};

}  // namespace quorvex::ui
