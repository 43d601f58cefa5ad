#pragma once

#include <QImage>
#include <QLabel>
#include <QStackedWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/main_port.h"
#include "app/main_window_core.h"
#include "compiler/compile_port.h"
#include "compiler/compiler.h"
#include "ui/compile_page.h"
#include "ui/dialog_questions.h"
#include "ui/hot_spot.h"
#include "ui/link_page.h"
#include "ui/page_table.h"
#include "ui/password_editing.h"
#include "ui/password_pages.h"
#include "ui/prefs_choosers.h"
#include "ui/prefs_page.h"
#include "ui/project_page.h"
#include "ui/setup_prefs_page.h"
#include "ui/user_questions.h"
#include "ui/widgets/balloon_hint.h"
#include "ui/widgets/page_transition.h"
#include "ui/widgets/picture_button.h"
#include "ui/widgets/skinned_window.h"

namespace quorvex::ui {

// The main window: the skin with its picture buttons and hot spots, the page
// control with its seven pages and the transition between them, and the
// window's side of the core's ports. Every handler does what its command
// does by calling the core, and shows an error that leaves it in the
// application's error box. User-interface thread only.
class MainWindow final : public SkinnedWindow, public MainPort, public CompilePort {
  Q_OBJECT

 public:
  // `arguments` are the words after the program's own path.
  // REQUIRES: `questions` outlives the window.
  MainWindow(RunFiles files, std::vector<std::string> arguments, UserQuestions& questions);
  ~MainWindow() override;

  // Runs the creation steps (the support archive, the working directory, the
  // placement, the project page's transition) and queues the deferred start,
  // which runs once the event loop does.
  void Create();

  // Makes `target` the visible page, with the picture transition unless in
  // batch mode.
  void ShowPage(Page target);
  // Stops a running transition and shows the page control at once.
  void StopPageTransition() override;
  Page CurrentPage() const;
  bool TransitionRunning() const;

  // The commands of the window.
  void OpenBtnClick();
  void NewBtnClick();
  void SaveBtnClick();
  void SaveAsBtnClick();
  void CompileBtnClick();
  void HelpBtnClick();
  void PrefsBtnClick();
  void OKBtnClick();
  void CancelBtnClick();
  void DefaultBtnClick();
  // The installer preferences page and the link buttons page, reached from
  // the preferences page and returning to it.
  void SetupPrefsBtnClick();
  void SetupPrefsOkBtnClick();
  void SetUpPrefsCancelBtnClick();
  void LinkBtnClick();
  void OKLinkBtnClick();
  void CancelLinkBtnClick();
  // Close (the close mark and Exit), minimise and the about box.
  void Image1Click();
  void Image2Click();
  void Image4Click();
  // Abort on the compile page, or the way back once a compile is done.
  void CompileClick();

  // Ends the run at once after SIGINT or SIGTERM: a running compile is
  // stopped, nothing more is asked, and the event loop ends with `status`.
  // The working directory goes with the window.
  void Terminate(int status);

  // True when a project of a batch compile did not compile.
  bool BatchFailed() const { return batch_failed_; }
  MainWindowCore& Core() { return core_; }

  // MainPort, ProjectPort and SupportPort.
  MessageAnswer Ask(MessageKind kind, std::string_view caption, std::string_view text,
                    MessageButtons buttons) override;
  std::optional<std::string> ChooseSaveFile(const FileDialogOptions& options) override;
  std::optional<std::string> ChooseOpenFile(const FileDialogOptions& options) override;
  void ShowProjectPage() override;
  void ResetPasswordPage() override;
  void ResetInstallerPage() override;
  void ShowCompileButton() override;
  void LeavePreferences() override;
  void StopPreview() override;
  void StartPreview() override;
  void ProjectChanged() override;
  bool HoldsUnappliedEdits() override;
  bool ApplyEdits() override;
  void LoadPagePicture(PagePicture page, const std::string& bmp_bytes) override;
  void PointPreviewAt(const std::string& path) override;
  void DisableCompile() override;
  void ShowError(std::string_view message) override;
  void SetHelpFile(const std::string& path) override;
  int ScreenPixelsPerInch() override;
  void RestoreWindowPosition(const StoredPlacement& placement) override;
  WindowPlacement CurrentPlacement() override;
  void AnimateProjectPage() override;
  void PostDeferredStart() override;
  void Compile() override;
  void PostClose() override;
  void ReleasePreview() override;

  // CompilePort.
  bool AskOverwrite(std::string_view text) override;
  bool AskAbort(std::string_view text) override;
  CompletedAnswer AskCompleted(std::string_view text, bool can_test) override;
  // A line "quorvex: LINE" on standard error for each line of `text`.
  void ReportCompleted(std::string_view text) override;
  void ShowCompleted() override;
  // The file manager on `path`, through xdg-open, started on its own.
  void OpenFolder(const std::string& path) override;
  void ReportPassedOver(std::string_view path, std::string_view reason) override;
  void ReportWarning(std::string_view text) override;
  void Pump() override;
  void ShowAction(std::string_view text) override;
  void ShowFile(std::string_view text) override;
  void ShowFileProgress(int percent) override;
  void ShowTotalProgress(int percent) override;
  void DisablePreferences() override;
  void ShowCompilePage() override;
  void DisableCommands() override;
  void ShowCompileDate() override;
  void OpenOutput(const std::string& path) override;
  void EndCompile() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildShell();
  void BuildPages();
  // Runs `handler`, showing an error that leaves it in the error box.
  template <typename Handler>
  void Guard(Handler handler);
  void RunDeferredStart();
  // Who answers now: the user, or nobody once the run is being ended.
  UserQuestions& Questions();
  // Compiles the open project; false when the compile ended before writing
  // anything. Errors propagate.
  bool RunCompile();
  void Transition1Complete();
  // The compile button, or its inert picture while compiling is not available
  // (the support archive is missing, preferences or a compile are open).
  void ShowCompileBtn(bool shown);
  void SetCommandsEnabled(bool enabled);
  // OK of the preferences page; false when it refused a value and stays.
  bool ApplyPreferences();
  // Back from the preferences to the project page's state: the compile, Save
  // and Save As buttons shown, the preview stopped, staged files dropped
  // (those that OK applied are gone already).
  void EndPreferencesMode();
  const QImage& PictureFor(PageArt art) const;

  UserQuestions& questions_;
  UnattendedQuestions unattended_;
  BalloonHint* hints_ = nullptr;
  PageTransition* transition_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  ProjectPage* project_page_ = nullptr;
  PrefsPage* prefs_page_ = nullptr;
  SetupPrefsPage* setup_page_ = nullptr;
  LinkPage* link_page_ = nullptr;
  PasswordPage* password_page_ = nullptr;
  AddPasswordPage* add_password_page_ = nullptr;
  CompilePage* compile_page_ = nullptr;
  PictureButton* open_btn_ = nullptr;
  PictureButton* new_btn_ = nullptr;
  PictureButton* save_btn_ = nullptr;
  PictureButton* save_as_btn_ = nullptr;
  PictureButton* exit_btn_ = nullptr;
  PictureButton* compile_btn_ = nullptr;
  PictureButton* help_btn_ = nullptr;
  QLabel* disabled_compile_btn_ = nullptr;
  HotSpot* close_spot_ = nullptr;
  HotSpot* minimise_spot_ = nullptr;
  HotSpot* about_spot_ = nullptr;

  // The support archive's four page pictures, and the blank one.
  std::array<QImage, 4> page_pictures_;
  QImage blank_picture_;
  std::string help_file_;
  bool compile_available_ = true;
  // The compile that runs now, for its Abort button.
  Compiler* compiler_ = nullptr;
  // The page a compile started from, and whether the last compile put its
  // files in place (the compile page's button then leads back).
  Page before_compile_ = Page::kProject;
  bool compile_completed_ = false;
  // Files of the site the running compile passes over, told when it ends.
  std::vector<std::string> passed_over_;
  // The compile's warnings, shown with the files passed over when it ends.
  std::vector<std::string> warnings_;
  bool batch_failed_ = false;
  // From Preferences until its OK or Cancel, or an Open or New: a page of the
  // preferences (preferences, installer, link, password or add-password) is
  // shown, over working copies.
  bool preferences_open_ = false;
  bool terminating_ = false;
  std::unique_ptr<PrefsChoosers> prefs_choosers_;
  std::unique_ptr<PasswordEditing> password_editing_;
  // Last, so that it goes first: its destruction releases the preview and
  // removes the working directory while the window is whole.
  MainWindowCore core_;
};

}  // namespace quorvex::ui
