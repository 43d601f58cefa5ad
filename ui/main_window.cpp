/*
 * Builds the skinned main window and its seven pages, and turns clicks into calls on the core,
 * which calls back through the port methods to show pages, ask questions and report progress. Page
 * changes go through ShowPage, which hides the page control behind a picture transition until
 * Transition1Complete shows it again; batch mode and the compile page switch directly. A compile
 * runs on the user-interface thread inside RunCompile, and Pump keeps clicks and timers alive
 * meanwhile, so a non-null compiler_ marks a running compile for the close, abort and termination
 * paths. Questions picks who answers each time, because Terminate can silence the user halfway
 * through.
 */
#include "ui/main_window.h"

#include <unistd.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QProcess>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "app/custom_animation.h"
#include "archive/zip_errors.h"
#include "platform/app_browsers.h"
#include "platform/file_system.h"
#include "platform/shown_text.h"
#include "project/preference_values.h"
#include "project/text_lines.h"
#include "ui/about_box.h"
#include "ui/sheet.h"
#include "ui/shortcuts.h"
#include "ui/text.h"
#include "ui/widgets/magenta_key.h"

namespace quorvex::ui {
namespace {

constexpr QSize kClientSize{602, 400};
constexpr QPoint kSkinOrigin{1, 0};
constexpr QRect kPageArea{151, 82, 418, 285};
// Frames kPageArea with a margin of 3 pixels at the left and top and 4 at the right and bottom
// (148 + 425 = 573 against 151 + 418 = 569), so the two must be moved together.
constexpr QRect kPageBevel{148, 79, 425, 292};
// Shared by the live compile button and its inert picture, which take turns in the same spot.
constexpr QRect kCompileButtonPlace{89, 271, 39, 59};
constexpr QColor kTransitionColour{255, 234, 206};
// The most passed-over files that one message names.
constexpr size_t kMaxPassedOverLines = 30;

// A name with no such resource gives a null image and no error. The art must be registered before
// the window is constructed, as main does with LoadArtResources.
QImage Art(const QString& name) { return QImage(":/art/" + name); }

// The product's notice in the about box.
QString Notice() {
  return QStringLiteral(
             "Quorvex %1\nYour web site, compiled\ninto one program.\n\n"
             "\u00a9 2026 Quorvex developers\n\nClick here for the manual.")
      .arg(QUORVEX_VERSION);
}

}  // namespace

// The core receives this window as its port before the body runs, while the page and button
// pointers are still null, so its constructor must not call back into methods that use them.
MainWindow::MainWindow(RunFiles files, std::vector<std::string> arguments, UserQuestions& questions)
    : SkinnedWindow(Art("skin.png"), kSkinOrigin, kClientSize),
      questions_(questions),
      core_(*this, std::move(files), std::move(arguments)) {
  setObjectName("TMainForm");
  setWindowTitle("Quorvex");
  // Comes before the shell and the pages, since both attach their hints to it; the keyboard is
  // installed last because it needs the finished page control.
  hints_ = new BalloonHint(Art("hint.png"), this);
  BuildShell();
  BuildPages();
  InstallKeyboard(*this, *pages_, *hints_);
}

// Members go before the QWidget base deletes the child widgets, so the core, the choosers and the
// password editing are destroyed while the pages they refer to still exist.
MainWindow::~MainWindow() = default;

void MainWindow::BuildShell() {
  // Created first so that it lies beneath the widgets made later: siblings in Qt stack in order of
  // creation.
  auto* bevel = new QFrame(this);
  bevel->setObjectName("PageBevel1");
  bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  bevel->setGeometry(kPageBevel);

  // The picture buttons of the rail, with the names of their pictures.
  const struct {
    const char* name;
    const char* art;
    QRect place;
    const char* hint;
    // The member that receives the new button. ShowCompileBtn, SetCommandsEnabled and the
    // preferences handlers use these members later, so a row that names the wrong one would hide
    // or disable another button.
    PictureButton** button;
    void (MainWindow::*click)();
  } buttons[] = {
      {"OpenBtn",
       "open",
       {14, 8, 100, 39},
       "Open an existing project",
       &open_btn_,
       &MainWindow::OpenBtnClick},
      {"NewBtn",
       "new",
       {14, 48, 100, 39},
       "Create a new project",
       &new_btn_,
       &MainWindow::NewBtnClick},
      {"SaveBtn",
       "save",
       {14, 88, 100, 39},
       "Save the current project",
       &save_btn_,
       &MainWindow::SaveBtnClick},
      {"SaveAsBtn",
       "saveas",
       {14, 128, 100, 39},
       "Save current project\r\nto a different file",
       &save_as_btn_,
       &MainWindow::SaveAsBtnClick},
      {"ExitBtn", "exit", {14, 199, 100, 39}, "Exit Quorvex", &exit_btn_, &MainWindow::Image1Click},
      {"CompileBtn", "compile", kCompileButtonPlace, "Compile project", &compile_btn_,
       &MainWindow::CompileBtnClick},
      {"HelpBtn", "help", {90, 344, 36, 35}, "Fetch help", &help_btn_, &MainWindow::HelpBtnClick},
  };
  for (const auto& row : buttons) {
    // The art name is the stem of three pictures: "open" gives button-open.png,
    // button-open-hot.png and button-open-down.png.
    const QString art = QString("button-") + row.art;
    auto* button = new PictureButton(this);
    button->setObjectName(row.name);
    button->SetPictures(Art(art + ".png"), Art(art + "-hot.png"), Art(art + "-down.png"));
    button->setGeometry(row.place);
    hints_->Attach(button, row.hint);
    connect(button, &QAbstractButton::clicked, this, row.click);
    *row.button = button;
  }

  const QImage inert = KeyOutMagenta(Art("button-compile-disabled.png"));
  disabled_compile_btn_ = new QLabel(this);
  disabled_compile_btn_->setObjectName("DisabledCompileBtn");
  disabled_compile_btn_->setPixmap(QPixmap::fromImage(inert));
  disabled_compile_btn_->setGeometry(kCompileButtonPlace);
  // The mask cuts the label to the opaque part of its picture, so the corners around it neither
  // paint nor catch the mouse.
  disabled_compile_btn_->setMask(OpaqueRegion(Art("button-compile-disabled.png")));
  hints_->Attach(disabled_compile_btn_, "Compile project");
  // Needs an explicit hide, because a child that was never hidden appears when the window is
  // shown. From here on ShowCompileBtn keeps exactly one of the two compile widgets visible.
  disabled_compile_btn_->hide();

  // Leads to the same handler as the Exit button, so both ways out pass through closeEvent.
  close_spot_ = new HotSpot("Image1", QRect(566, 50, 19, 20), this);
  hints_->Attach(close_spot_, "Close");
  connect(close_spot_, &HotSpot::Clicked, this, &MainWindow::Image1Click);
  minimise_spot_ = new HotSpot("Image2", QRect(526, 51, 19, 19), this);
  hints_->Attach(minimise_spot_, "Minimize");
  connect(minimise_spot_, &HotSpot::Clicked, this, &MainWindow::Image2Click);
  about_spot_ = new HotSpot("Image4", QRect(144, 52, 73, 17), this);
  about_spot_->setCursor(Qt::PointingHandCursor);
  connect(about_spot_, &HotSpot::Clicked, this, &MainWindow::Image4Click);
}

void MainWindow::BuildPages() {
  transition_ = new PageTransition(this);
  transition_->setObjectName("Transition1");
  transition_->setGeometry(kPageArea);
  transition_->SetColor(kTransitionColour);
  connect(transition_, &PageTransition::Completed, this, &MainWindow::Transition1Complete);

  // The page control lies on top of the transition, which shows only while
  // the page control is hidden.
  pages_ = new QStackedWidget(this);
  pages_->setObjectName("PagesCtrl");
  pages_->setGeometry(kPageArea);
  project_page_ = new ProjectPage(core_.Model(), questions_, *hints_, pages_);
  prefs_page_ = new PrefsPage(*hints_, pages_);
  setup_page_ = new SetupPrefsPage(questions_, *hints_, pages_);
  link_page_ = new LinkPage(*hints_, pages_);
  password_page_ = new PasswordPage(*hints_, pages_);
  add_password_page_ = new AddPasswordPage(*hints_, pages_);
  compile_page_ = new CompilePage(*hints_, pages_);
  // The order of kPageTable decides each page's index in the stack, while ShowPage and CurrentPage
  // convert between Page and that index by a plain cast. The table must therefore list the pages
  // in the order of the enum's values, or a request for one page would show another.
  for (const PageRow& row : kPageTable) {
    switch (row.page) {
      case Page::kProject:
        pages_->addWidget(project_page_);
        break;
      case Page::kPrefs:
        pages_->addWidget(prefs_page_);
        break;
      case Page::kSetupPrefs:
        pages_->addWidget(setup_page_);
        break;
      case Page::kLinkBtn:
        pages_->addWidget(link_page_);
        break;
      case Page::kPassword:
        pages_->addWidget(password_page_);
        break;
      case Page::kAddPassword:
        pages_->addWidget(add_password_page_);
        break;
      case Page::kCompile:
        pages_->addWidget(compile_page_);
        break;
    }
  }
  connect(&project_page_->PrefsBtn(), &QPushButton::clicked, this, &MainWindow::PrefsBtnClick);
  // The working directory is passed as a function and read at each use, since the pages are built
  // before Create runs the core's creation steps.
  prefs_choosers_ = std::make_unique<PrefsChoosers>(core_.Model(), questions_, *prefs_page_,
                                                    [this] { return core_.State().WorkDir(); });
  password_editing_ =
      std::make_unique<PasswordEditing>(core_.Model(), questions_, *password_page_,
                                        *add_password_page_, [this](Page page) { ShowPage(page); });
  const struct {
    const char* button;
    void (MainWindow::*click)();
  } prefs_handlers[] = {
      {"OKBtn", &MainWindow::OKBtnClick},
      {"CancelBtn", &MainWindow::CancelBtnClick},
      {"DefaultBtn", &MainWindow::DefaultBtnClick},
      {"SetupPrefsBtn", &MainWindow::SetupPrefsBtnClick},
      {"LinkBtn", &MainWindow::LinkBtnClick},
  };
  // Buttons are found by name here, so a name in this table must match the one the preferences
  // page gives its button.
  for (const auto& row : prefs_handlers) {
    connect(&prefs_page_->Button(row.button), &QPushButton::clicked, this, row.click);
  }
  connect(&setup_page_->OKBtn(), &QPushButton::clicked, this, &MainWindow::SetupPrefsOkBtnClick);
  connect(&setup_page_->CancelBtn(), &QPushButton::clicked, this,
          &MainWindow::SetUpPrefsCancelBtnClick);
  connect(&link_page_->OKLinkBtn(), &QPushButton::clicked, this, &MainWindow::OKLinkBtnClick);
  connect(&link_page_->CancelLinkBtn(), &QPushButton::clicked, this,
          &MainWindow::CancelLinkBtnClick);
  connect(&prefs_page_->Button("SetPasswords"), &QPushButton::clicked, password_editing_.get(),
          &PasswordEditing::SetPasswordsClick);
  connect(&compile_page_->AbortButton(), &QPushButton::clicked, this, &MainWindow::CompileClick);
  pages_->setCurrentIndex(static_cast<int>(Page::kProject));
}

void MainWindow::Create() {
  // Centres the window on the free part of the screen. With a free area of 1920 by 1080 at the
  // origin and a window of 602 by 400, the centres are (959, 539) and (300, 199), which puts the
  // window at (659, 340). This comes before the core's creation steps so that a stored placement
  // can still override it.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  core_.Create();
}

template <typename Handler>
void MainWindow::Guard(Handler handler) {
  // Keeps exceptions from leaving a slot, where Qt's event loop cannot carry them. The error ends
  // here: code after a Guard call runs whether or not the handler succeeded.
  try {
    handler();
  } catch (const std::exception& error) {
    ShowError(error.what());
  }
}

// Pages and the transition.

void MainWindow::ShowPage(Page target) {
  // With no transition the page control is never hidden, so nothing has to wait for Completed.
  if (core_.State().BatchMode) {
    pages_->setCurrentIndex(static_cast<int>(target));
    return;
  }
  // Must be read before the index changes below, because CurrentPage then already names the
  // target, even while the transition is still running.
  transition_->SetBackground(PictureFor(RowOf(CurrentPage()).leaving));
  const PageArt showing = RowOf(target).showing;
  // With kKeep the transition goes on using the picture it was last given.
  if (showing != PageArt::kKeep) transition_->SetPicture(PictureFor(showing));
  transition_->Start();
  pages_->hide();
  pages_->setCurrentIndex(static_cast<int>(target));
}

void MainWindow::StopPageTransition() {
  // Without this check a call outside a transition would go on to stop one that is not running.
  // After Stop the page control is shown by hand, so its return does not depend on Stop emitting
  // Completed.
  if (!transition_->Running()) return;
  transition_->Stop();
  Transition1Complete();
}

void MainWindow::Transition1Complete() { pages_->show(); }

Page MainWindow::CurrentPage() const { return static_cast<Page>(pages_->currentIndex()); }

bool MainWindow::TransitionRunning() const { return transition_->Running(); }

// The reference points into the window's own members, and a page picture is a null image until
// LoadPagePicture has stored it. kKeep ends up here only as a leaving picture, since ShowPage
// filters it out for the showing one, and it yields the blank picture.
const QImage& MainWindow::PictureFor(PageArt art) const {
  switch (art) {
    case PageArt::kProject:
      return page_pictures_[static_cast<int>(PagePicture::kProject)];
    case PageArt::kPrefs:
      return page_pictures_[static_cast<int>(PagePicture::kPrefs)];
    case PageArt::kPass:
      return page_pictures_[static_cast<int>(PagePicture::kPass)];
    case PageArt::kAddPass:
      return page_pictures_[static_cast<int>(PagePicture::kAddPass)];
    case PageArt::kBlank:
    case PageArt::kKeep:
      break;
  }
  return blank_picture_;
}

// The window's states.

void MainWindow::ShowCompileBtn(bool shown) {
  // DisableCompile outranks every caller: once it has cleared compile_available_, a call with true
  // still shows the inert picture.
  const bool available = shown && compile_available_;
  compile_btn_->setVisible(available);
  disabled_compile_btn_->setVisible(!available);
}

// Leaves out the compile button, which ShowCompileBtn governs, and the help, minimise and about
// controls, which stay usable during a compile.
void MainWindow::SetCommandsEnabled(bool enabled) {
  for (QWidget* command : std::initializer_list<QWidget*>{open_btn_, new_btn_, save_btn_,
                                                          save_as_btn_, exit_btn_, close_spot_}) {
    command->setEnabled(enabled);
  }
}

// The commands.

void MainWindow::OpenBtnClick() {
  Guard([&] {
    // Files can return null, and the click then does nothing; the other project commands follow
    // the same rule.
    if (ProjectFiles* files = core_.Files()) files->OpenButton();
  });
}

void MainWindow::NewBtnClick() {
  Guard([&] {
    StopPageTransition();
    if (ProjectFiles* files = core_.Files()) files->New();
  });
}

void MainWindow::SaveBtnClick() {
  Guard([&] {
    if (ProjectFiles* files = core_.Files()) files->SaveButton();
  });
}

void MainWindow::SaveAsBtnClick() {
  Guard([&] {
    if (ProjectFiles* files = core_.Files()) files->SaveAs();
  });
}

void MainWindow::CompileBtnClick() {
  Guard([&] {
    try {
      RunCompile();
    } catch (const EUserCanceled& cancelled) {
      // The user's own choice: told, not reported as a failure.
      Questions().Ask(MessageKind::kInformation, "Information", cancelled.what(),
                      MessageButtons::kOk);
    }
  });
}

bool MainWindow::RunCompile() {
  // The compiler lives on this stack frame. The rollback is declared after it and so is undone
  // first, on a normal return and on an exception alike, which means compiler_ never points at a
  // destroyed compiler.
  Compiler compiler(core_.Model(), core_.Zip(), *this, core_.State().WorkDir());
  compiler.BatchMode = core_.State().BatchMode;
  const QScopedValueRollback<Compiler*> running(compiler_, &compiler);
  // Both lists belong to one compile, so leftovers of an earlier one that ended by an error must
  // not show up in this one's message.
  passed_over_.clear();
  warnings_.clear();
  return compiler.CompileBtnClick().has_value();
}

void MainWindow::CompileClick() {
  // Tested first because a finished compile may still be unwinding with compiler_ set; by then the
  // button offers the way back and no longer an abort.
  if (compile_completed_) {
    ShowPage(before_compile_);
  } else if (compiler_ != nullptr) {
    compiler_->CompileClick();
  }
}

void MainWindow::HelpBtnClick() {
  // Empty until SetHelpFile is called, and Help does nothing until then.
  if (help_file_.empty()) return;
  const QUrl manual = QUrl::fromLocalFile(ToQString(help_file_));
  // The desktop's browser may be a Chromium one, which does not start for
  // root with its sandbox: root gets one started without it.
  if (::geteuid() == 0) {
    // The first browser that is installed and starts wins. When none does, control falls through
    // to the desktop's own handler below.
    for (const char* name : kAppBrowsers) {
      const QString browser = QStandardPaths::findExecutable(name);
      if (!browser.isEmpty() &&
          QProcess::startDetached(browser, {kRootBrowserSwitch, manual.toString()})) {
        return;
      }
    }
  }
  QDesktopServices::openUrl(manual);
}

void MainWindow::PrefsBtnClick() {
  Guard([&] {
    ProjectModel& model = core_.Model();
    // Clears files staged in an earlier visit before the new working copies begin, so that OK can
    // apply only what this visit staged.
    DropStagedFiles(model, core_.State().WorkDir());
    prefs_choosers_->ShowProjectIcon();
    model.BeginPreferences();
    // Read after BeginPreferences and before the dependent rules, which work on the values the
    // page now holds.
    prefs_page_->SetValues(PreferenceValues::FromSettings(model.PrefsList));
    prefs_page_->ApplyDependentRules();
    password_editing_->ShowWholeSiteSetting();
    ShowPage(Page::kPrefs);
    ShowCompileBtn(false);
    // The project's own animation when it has one, else the default one.
    AviPlayer& preview = prefs_page_->Preview();
    // The preview is reopened on every visit, unlike in StartPreview, which keeps a file that is
    // already open.
    preview.Stop();
    preview.Open(model.PreviewFile);
    preview.Play();
    save_btn_->hide();
    save_as_btn_->hide();
    preferences_open_ = true;
  });
}

void MainWindow::OKBtnClick() { ApplyPreferences(); }

bool MainWindow::ApplyPreferences() {
  // Checked before anything changes, so a refused value leaves the page, the working copies and
  // the staged files as they were. This is the one case that returns false.
  if (const std::optional<std::string> problem = prefs_page_->DaysProblem()) {
    Questions().Ask(MessageKind::kError, "Error", *problem, MessageButtons::kOk);
    return false;
  }
  ProjectModel& model = core_.Model();
  StopPreview();
  // An error in here is shown and stops there; the steps below still lead back to the project
  // page.
  Guard([&] {
    model.CommitPreferences(prefs_page_->Values());
    ApplyStagedFiles(model, core_.State().WorkDir());
  });
  ShowPage(Page::kProject);
  // Comes after the staged files were applied, because it drops whatever is still staged. In the
  // opposite order the user's new files would be gone before they reached the project.
  EndPreferencesMode();
  model.ProjectModified = true;
  ProjectChanged();
  return true;
}

void MainWindow::CancelBtnClick() {
  // Discards the model's working copies; the staged files on disk are dropped separately by
  // EndPreferencesMode.
  core_.Model().DiscardPreferences();
  ShowPage(Page::kProject);
  EndPreferencesMode();
}

// The common ending of OK, Cancel and LeavePreferences. It does not change the page, so each
// caller shows the project page itself.
void MainWindow::EndPreferencesMode() {
  preferences_open_ = false;
  ShowCompileBtn(true);
  save_btn_->show();
  save_as_btn_->show();
  StopPreview();
  Guard([&] { DropStagedFiles(core_.Model(), core_.State().WorkDir()); });
}

void MainWindow::DefaultBtnClick() {
  Guard([&] {
    // Takes the values as the page shows them now, without committing them to the open project,
    // and the page stays open.
    if (ProjectFiles* files = core_.Files()) files->SaveAsDefault(prefs_page_->Values());
  });
}

void MainWindow::SetupPrefsBtnClick() {
  setup_page_->Load(core_.Model().SetupWork, core_.State().WorkDir());
  ShowPage(Page::kSetupPrefs);
}

void MainWindow::SetupPrefsOkBtnClick() {
  // OK writes into the working copy SetupWork and does not mark the project as modified; that is
  // left to OK on the preferences page. When StoreIn refuses the input, the page stays.
  if (setup_page_->StoreIn(core_.Model().SetupWork)) ShowPage(Page::kPrefs);
}

void MainWindow::SetUpPrefsCancelBtnClick() { ShowPage(Page::kPrefs); }

void MainWindow::LinkBtnClick() {
  link_page_->Load(core_.Model().LinksWork);
  ShowPage(Page::kLinkBtn);
}

void MainWindow::OKLinkBtnClick() {
  // Cannot refuse, unlike the installer page, so it leads back to the preferences in every case.
  link_page_->StoreIn(core_.Model().LinksWork);
  ShowPage(Page::kPrefs);
}

// Nothing needs undoing: LinksWork was not touched, and the next LinkBtnClick loads the cells from
// it again.
void MainWindow::CancelLinkBtnClick() { ShowPage(Page::kPrefs); }

void MainWindow::Image1Click() {
  StopPageTransition();
  close();
}

void MainWindow::Image2Click() {
  StopPageTransition();
  showMinimized();
}

void MainWindow::Image4Click() {
  ShowAboutBox(this, Notice(), [this] { HelpBtnClick(); });
}

void MainWindow::Terminate(int status) {
  // Set before the abort request so that a question the compile raises while it unwinds no longer
  // goes to the user.
  terminating_ = true;
  if (compiler_ != nullptr) compiler_->RequestAbort();
  // Only asks the event loop to end. When the call comes from a timer that fired inside Pump, the
  // compile has to return first, which is why it is told to abort above.
  QCoreApplication::exit(status);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // While a compile runs the window stays; the compile gives it back.
  if (compiler_ != nullptr) {
    event->ignore();
    return;
  }
  try {
    // A run that nobody watches cannot have its close cancelled: it would
    // never end.
    if (core_.CloseRequest() || !Questions().Watched()) {
      event->accept();
    } else {
      event->ignore();
    }
  } catch (const std::exception& error) {
    ShowError(error.what());
    event->ignore();
  }
}

// Evaluated for each question and not to be stored by callers, since the answer changes once
// Terminate has run.
UserQuestions& MainWindow::Questions() {
  return terminating_ ? static_cast<UserQuestions&>(unattended_) : questions_;
}

void MainWindow::RunDeferredStart() {
  try {
    // Cancellation and failure share one handler so that both reach the batch ending below.
    // Outside a batch the message is all that happens, and the window stays open.
    core_.DeferredStart();
  } catch (const std::exception& error) {
    // An Abort is the user's choice, told as such; it ends a batch all the
    // same.
    if (dynamic_cast<const EUserCanceled*>(&error) != nullptr) {
      Questions().Ask(MessageKind::kInformation, "Information", error.what(), MessageButtons::kOk);
    } else {
      ShowError(error.what());
    }
    if (!core_.State().BatchMode) return;
    batch_failed_ = true;
    // The failed project stays open for the user to see; with nobody to see
    // it, the run ends.
    if (!questions_.Watched()) PostClose();
  }
}

// MainPort.

MessageAnswer MainWindow::Ask(MessageKind kind, std::string_view caption, std::string_view text,
                              MessageButtons buttons) {
  return Questions().Ask(kind, caption, text, buttons);
}

std::optional<std::string> MainWindow::ChooseSaveFile(const FileDialogOptions& options) {
  return Questions().ChooseSaveFile(options);
}

std::optional<std::string> MainWindow::ChooseOpenFile(const FileDialogOptions& options) {
  return Questions().ChooseOpenFile(options);
}

void MainWindow::ShowProjectPage() {
  // Skips the transition when the page is already shown or is the target of one that is running.
  if (CurrentPage() != Page::kProject) ShowPage(Page::kProject);
}

void MainWindow::ResetPasswordPage() { password_editing_->ResetPasswordPage(); }

void MainWindow::ResetInstallerPage() { setup_page_->Reset(); }

void MainWindow::ShowCompileButton() { ShowCompileBtn(true); }

void MainWindow::LeavePreferences() {
  // Without this check a call outside the preferences would run EndPreferencesMode and bring back
  // a compile button that was inert for another reason.
  if (!preferences_open_) return;
  ShowProjectPage();
  EndPreferencesMode();
}

void MainWindow::StopPreview() { prefs_page_->Preview().Stop(); }

void MainWindow::StartPreview() {
  AviPlayer& preview = prefs_page_->Preview();
  const std::string& file = core_.Model().PreviewFile;
  // Reopens only for another file, so a preview of the same file is not loaded anew before it
  // plays.
  if (preview.FileName() != file) preview.Open(file);
  preview.Play();
}

void MainWindow::ProjectChanged() { project_page_->ShowProject(); }

void MainWindow::LoadPagePicture(PagePicture page, const std::string& bmp_bytes) {
  // Decoded into a local image first, so bytes that are no bitmap leave the page's earlier picture
  // in place.
  QImage picture;
  if (!picture.loadFromData(reinterpret_cast<const uchar*>(bmp_bytes.data()),
                            static_cast<int>(bmp_bytes.size()), "BMP")) {
    throw std::runtime_error("The support archive holds a page picture that is no bitmap");
  }
  page_pictures_[static_cast<int>(page)] = std::move(picture);
}

// Opens the file without playing it; playing is left to StartPreview.
void MainWindow::PointPreviewAt(const std::string& path) {
  prefs_page_->Preview().Stop();
  prefs_page_->Preview().Open(path);
}

void MainWindow::DisableCompile() {
  // Nothing sets this back, so compiling stays unavailable for the life of the window.
  compile_available_ = false;
  ShowCompileBtn(false);
}

void MainWindow::ShowError(std::string_view message) { Questions().ShowError(message); }

void MainWindow::SetHelpFile(const std::string& path) { help_file_ = path; }

int MainWindow::ScreenPixelsPerInch() {
  const QScreen* current = screen() ? screen() : QGuiApplication::primaryScreen();
  return current ? qRound(current->logicalDotsPerInchY()) : 96;
}

void MainWindow::RestoreWindowPosition(const StoredPlacement& placement) {
  // Without a stored position the window stays where Create centred it.
  if (!placement.norm_pos) return;
  // Only the window's centre has to lie on a screen, so a place partly over an edge is accepted. A
  // window of 602 by 400 stored at (-2000, 100) is tested at (-1700, 299) and left where it is
  // when no screen covers that point.
  const QPoint place((*placement.norm_pos)[0], (*placement.norm_pos)[1]);
  // A place on a screen that is gone would leave the window out of reach.
  if (QGuiApplication::screenAt(place + rect().center()) == nullptr) return;
  move(place);
}

WindowPlacement MainWindow::CurrentPlacement() {
  const QRect frame = geometry();
  WindowPlacement placement;
  placement.show_cmd = isMinimized() ? 2 : 1;
  placement.pixels_per_inch = ScreenPixelsPerInch();
  placement.min_max_pos = {-1, -1, -1, -1};
  // Right and bottom are one past the last pixel, as left plus width: a window at 100 that is 602
  // wide stores 702, where QRect::right() would give 701. RestoreWindowPosition reads back only
  // the first two numbers.
  placement.norm_pos = {frame.left(), frame.top(), frame.left() + frame.width(),
                        frame.top() + frame.height()};
  placement.visible = isVisible();
  return placement;
}

void MainWindow::AnimateProjectPage() { ShowPage(Page::kProject); }

void MainWindow::PostDeferredStart() {
  // Queued so that the start runs from the event loop, after Create has returned to its caller.
  QMetaObject::invokeMethod(this, &MainWindow::RunDeferredStart, Qt::QueuedConnection);
}

void MainWindow::Compile() {
  try {
    // The core's way to compile, as against the button's. Both a compile that ended early and an
    // error mark the batch as failed, and the error is passed on so that the core and
    // RunDeferredStart still see it.
    if (!RunCompile()) batch_failed_ = true;
  } catch (...) {
    batch_failed_ = true;
    throw;
  }
}

void MainWindow::PostClose() {
  // Queued so that the caller can finish before the window goes. The close still passes through
  // closeEvent and can be refused there.
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void MainWindow::ReleasePreview() { prefs_page_->Preview().Close(); }

// CompilePort.

bool MainWindow::AskOverwrite(std::string_view text) { return Questions().AskOverwrite(text); }

bool MainWindow::AskAbort(std::string_view text) { return Questions().AskAbort(text); }

CompletedAnswer MainWindow::AskCompleted(std::string_view text, bool can_test) {
  return Questions().AskCompleted(text, can_test);
}

void MainWindow::ReportCompleted(std::string_view text) {
  // Blank lines of the message are left out, so each line on standard error carries text.
  for (const std::string& line : ParseLines(ShownMessage(text))) {
    if (!line.empty()) std::cerr << "quorvex: " << line << '\n';
  }
  std::cerr << std::flush;
}

void MainWindow::ShowCompleted() {
  // Must come before EndCompile, which reads it to decide whether the compile page stays.
  compile_completed_ = true;
  compile_page_->ShowTotalProgress(100);
  compile_page_->OfferBack();
}

void MainWindow::OpenFolder(const std::string& path) {
  // The path is handed over as one argument with no shell in between, so spaces and quotes in it
  // need no escaping.
  QProcess::startDetached("xdg-open", {ToQString(path)});
}

void MainWindow::ReportPassedOver(std::string_view path, std::string_view reason) {
  // Collected rather than shown, so the compile is not interrupted for each file. The text is
  // copied because the views need not outlive the call.
  passed_over_.push_back(std::string(path) + ": " + std::string(reason));
}

void MainWindow::ReportWarning(std::string_view text) { warnings_.emplace_back(text); }

// Lets repaints, the Abort button and the interrupt timer in main work while the compile holds the
// thread. Handlers can therefore run in the middle of a compile, which is what DisableCommands and
// the checks of compiler_ guard against.
void MainWindow::Pump() { QCoreApplication::processEvents(); }

void MainWindow::ShowAction(std::string_view text) { compile_page_->ShowAction(text); }

void MainWindow::ShowFile(std::string_view text) { compile_page_->ShowFile(text); }

void MainWindow::ShowFileProgress(int percent) { compile_page_->ShowFileProgress(percent); }

void MainWindow::ShowTotalProgress(int percent) { compile_page_->ShowTotalProgress(percent); }

void MainWindow::DisablePreferences() { project_page_->PrefsBtn().setEnabled(false); }

void MainWindow::ShowCompilePage() {
  // When the compile page is already showing, as after a finished compile, the remembered page is
  // kept; otherwise the way back would lead to the compile page itself.
  if (CurrentPage() != Page::kCompile) before_compile_ = CurrentPage();
  compile_completed_ = false;
  compile_page_->OfferAbort();
  pages_->setCurrentIndex(static_cast<int>(Page::kCompile));
  ShowCompileBtn(false);
}

void MainWindow::DisableCommands() { SetCommandsEnabled(false); }

void MainWindow::ShowCompileDate() { project_page_->ShowProject(); }

void MainWindow::OpenOutput(const std::string& path) {
  QProcess::startDetached(ToQString(path), {});
}

void MainWindow::EndCompile() {
  ShowCompileBtn(true);
  // A completed compile's page stays, with its way back; a batch goes on.
  if (!compile_completed_ || core_.State().BatchMode) ShowPage(before_compile_);
  // Undoes DisablePreferences and DisableCommands before any message is shown, so the window is
  // usable again also on the early return below.
  project_page_->PrefsBtn().setEnabled(true);
  SetCommandsEnabled(true);
  if (passed_over_.empty() && warnings_.empty()) return;
  std::string text;
  // Each warning gets a full stop and its own line: "A" and "B" become "A." and "B." with a line
  // break between them.
  for (const std::string& warning : warnings_) text += (text.empty() ? "" : "\r\n") + warning + ".";
  if (!passed_over_.empty()) {
    if (!text.empty()) text += "\r\n\r\n";
    text += "These files and folders of the site were not added:\r\n";
  }
  // Each name starts with a line break, which together with the one ending the heading leaves a
  // blank line above the list. With 32 files passed over, 30 are named and the last line reads
  // "... and 2 more".
  for (size_t i = 0; i < passed_over_.size() && i < kMaxPassedOverLines; ++i) {
    text += "\r\n" + passed_over_[i];
  }
  if (passed_over_.size() > kMaxPassedOverLines) {
    text += "\r\n... and " + std::to_string(passed_over_.size() - kMaxPassedOverLines) + " more";
  }
  // The text already holds all that is needed, so the lists are emptied before the message is
  // shown.
  passed_over_.clear();
  warnings_.clear();
  Questions().ShowWarning(text);
}

}  // namespace quorvex::ui
