#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "project/project_model.h"
#include "ui/prefs_page.h"
#include "ui/user_questions.h"

namespace quorvex::ui {

// The icon and animation choosers of the preferences page. The icon goes
// into IconWork (the preferences' OK commits it); the animation becomes the
// project's own "def.avi" in the working directory at once, which Cancel
// does not undo, and the preview plays it.
class PrefsChoosers final : public QObject {
  Q_OBJECT

 public:
  // REQUIRES: the arguments outlive this object; `work_dir` gives the run's
  // working directory, ending with "/".
  PrefsChoosers(ProjectModel& model, UserQuestions& questions, PrefsPage& page,
                std::function<std::string()> work_dir);

  // Shows the project's icon (IconData), or the default icon when it holds
  // 50 bytes or fewer.
  void ShowProjectIcon();
  // Fetch Icon: an icon or PNG file, made a 32×32 icon, into IconWork.
  void IconBtnClick();
  // Clear Icon: IconWork emptied, the default icon shown.
  void ClearBtnClick();
  // Fetch AVI: an AVI file the preview can play becomes "def.avi".
  void FetchAVIFileClick();
  // Clear AVI: "def.avi" deleted; the preview plays "default.avi".
  void ClearAVIFileClick();

 private:
  // Runs `step`, showing an error that leaves it in the error box.
  template <typename Step>
  void Guard(Step step);
  // The shared open dialog for an existing file; none when cancelled.
  std::optional<std::string> ChooseFile(const char* title, const char* filter);
  // Points the preview at the model's PreviewFile and plays it.
  void PlayPreview();

  ProjectModel& model_;
  UserQuestions& questions_;
  PrefsPage& page_;
  std::function<std::string()> work_dir_;
};

}  // namespace quorvex::ui
