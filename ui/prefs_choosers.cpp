/*
 * Runs the choosers of the project icon and the browser's animation on the preferences page. A
 * chosen icon goes into the working copy IconWork, and an animation goes through
 * UseCustomAnimation with the model and the work directory; then the page's picture or preview is
 * refreshed. Work on a chosen file runs inside Guard, so a failure ends in a message.
 */
#include "ui/prefs_choosers.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "app/custom_animation.h"
#include "media/avi_reader.h"
#include "ui/project_icon.h"

namespace quorvex::ui {

PrefsChoosers::PrefsChoosers(ProjectModel& model, UserQuestions& questions, PrefsPage& page,
                             std::function<std::string()> work_dir)
    : model_(model), questions_(questions), page_(page), work_dir_(std::move(work_dir)) {
  const struct {
    const char* button;
    void (PrefsChoosers::*click)();
  } handlers[] = {
      {"IconBtn", &PrefsChoosers::IconBtnClick},
      {"ClearBtn", &PrefsChoosers::ClearBtnClick},
      {"FetchAVIFile", &PrefsChoosers::FetchAVIFileClick},
      {"ClearAVIFile", &PrefsChoosers::ClearAVIFileClick},
  };
  for (const auto& row : handlers) {
    connect(&page_.Button(row.button), &QPushButton::clicked, this, row.click);
  }
}

// Turns a std::exception from a slot's work into an error message, since an exception must not
// escape from a slot into Qt's event loop.
template <typename Step>
void PrefsChoosers::Guard(Step step) {
  try {
    step();
  } catch (const std::exception& error) {
    questions_.ShowError(error.what());
  }
}

std::optional<std::string> PrefsChoosers::ChooseFile(const char* title, const char* filter) {
  return questions_.ChooseOpenFile(FileDialogOptions{
      .title = title,
      .filter = filter,
      .default_extension = std::nullopt,
      .initial_directory = std::nullopt,
      .file_name = std::nullopt,
      .must_exist = true,
  });
}

// This shows IconData, while the buttons below change IconWork, so a choice not yet applied does
// not appear here.
void PrefsChoosers::ShowProjectIcon() {
  page_.ShowIcon(ProjectIconImage(model_.IconData, page_.DefaultIcon()));
}

void PrefsChoosers::IconBtnClick() {
  const std::optional<std::string> file =
      ChooseFile("Choose The Icon For Your Compiled Project",
                 "Icons and PNG Pictures (*.ico, *.png)|*.ico;*.png|All Files (*.*)|*.*");
  if (!file) return;
  Guard([&] {
    model_.IconWork = IconFileBytes(*file);
    page_.ShowIcon(ProjectIconImage(model_.IconWork, page_.DefaultIcon()));
  });
}

void PrefsChoosers::ClearBtnClick() {
  model_.IconWork.clear();
  page_.ShowIcon(page_.DefaultIcon());
}

void PrefsChoosers::FetchAVIFileClick() {
  const std::optional<std::string> file = ChooseFile("Choose The AVI File For The Browser",
                                                     "AVI Files (*.avi)|*.avi|All Files (*.*)|*.*");
  if (!file) return;
  Guard([&] {
    AnimationSize size;
    // An AVI error is caught here so that the message can name the file; the return then skips the
    // preview and the size check. Other exceptions go on to Guard.
    try {
      size = UseCustomAnimation(model_, work_dir_(), *file);
    } catch (const AviError& error) {
      questions_.ShowError(*file + "\r\n\r\n" + error.what());
      return;
    }
    PlayPreview();
    // Another size is no ground for refusal: a 120x78 file is already in use here and only brings
    // a warning.
    if (size.width != kCornerAnimationSize.width || size.height != kCornerAnimationSize.height) {
      questions_.ShowWarning("The animation is " + std::to_string(size.width) + "x" +
                             std::to_string(size.height) +
                             " pixels rather than 60x39: the browser will show it scaled to "
                             "fit its corner.");
    }
  });
}

void PrefsChoosers::ClearAVIFileClick() {
  Guard([&] {
    page_.Preview().Stop();
    ClearCustomAnimation(model_, work_dir_());
    PlayPreview();
  });
}

// Opens whatever PreviewFile names now, so the callers change the model first. It catches nothing
// itself and relies on being called inside Guard.
void PrefsChoosers::PlayPreview() {
  AviPlayer& preview = page_.Preview();
  preview.Stop();
  preview.Open(model_.PreviewFile);
  preview.Play();
}

}  // namespace quorvex::ui
