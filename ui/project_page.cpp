/*
 * Lays out the project page and keeps its four text fields in step with the model. ShowProject
 * copies the model into the widgets, and TakeField copies one field back and marks the project
 * modified. Typing reaches TakeField through textEdited, which Qt does not emit when code calls
 * setText. Showing a project therefore never marks it modified, and each chooser has to call
 * TakeField itself after filling its field.
 */
#include "ui/project_page.h"

#include <QAction>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <algorithm>

#include "platform/shown_text.h"
#include "project/start_page_rule.h"
#include "ui/file_dialogs.h"
#include "ui/sheet.h"
#include "ui/text.h"

namespace quorvex::ui {
namespace {

// A program on Linux has no extension: the chooser adds none.
constexpr const char* kOutputFilter = "Executable Web|*";
constexpr const char* kFolderPrompt = "Choose a root folder :";

QLabel* AddLabel(QWidget* parent, const char* text, QRect place) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(place);
  return label;
}

// A label at (left, top) as wide as its text.
QLabel* AddLabel(QWidget* parent, const char* text, QPoint place) {
  // The empty size is only a placeholder until adjustSize sets the real one; the top left corner
  // stays at `place`.
  QLabel* label = AddLabel(parent, text, QRect(place, QSize()));
  label->adjustSize();
  return label;
}

QFont TenPoint(const QFont& base) {
  QFont font = base;
  // Ten points at 96 dots per inch are 10 × 96 / 72, about 13 pixels. A size in pixels stays in
  // proportion to the page's fixed pixel geometry, whatever the screen's resolution.
  font.setPixelSize(13);
  return font;
}

}  // namespace

ProjectPage::ProjectPage(ProjectModel& model, UserQuestions& questions, BalloonHint& hints,
                         QWidget* parent)
    : QWidget(parent), model_(model), questions_(questions), hints_(hints) {
  setObjectName("ProjectSheet");
  UseWallpaper(*this);
  AddLabel(this, "Project :", QRect(7, 2, 49, 17));
  project_lbl_ = new PathLabel(this);
  project_lbl_->setObjectName("ProjectLbl");
  project_lbl_->setGeometry(69, 2, 333, 17);
  project_lbl_->setFont(TenPoint(font()));
  AddLabel(this, "Last Compiled :", QRect(7, 26, 93, 17));
  compile_date_lbl_ = new QLabel("Unknown", this);
  compile_date_lbl_->setObjectName("CompileDateLbl");
  compile_date_lbl_->setFont(TenPoint(font()));
  compile_date_lbl_->setGeometry(121, 26, 56, 17);

  auto* frame = new QFrame(this);
  frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
  frame->setGeometry(5, 56, 400, 142);

  // The fields, top to bottom, which is also their keyboard order.
  web_dir_edit_ = AddField(
      "WebDirEdit", "Web Directory", 71, QRect(120, 67, 273, 22),
      "The directory containing your web site\r\n(all data must be contained within this\r\n"
      "directory or on the internet)",
      &ProjectFields::web_dir, ":/art/glyph-folder.png", &ProjectPage::WebDirEditBtnClick);
  start_page_edit_ = AddField("StartPageEdit", "Startup Page", 103, QRect(121, 99, 273, 22),
                              "The initial page to display when\r\nthe browser is first started",
                              &ProjectFields::start_page, ":/art/glyph-page.png",
                              &ProjectPage::StartPageEditBtnClick);
  // The title has nothing to choose from, so it passes no glyph and no chooser and gets no button.
  title_edit_ =
      AddField("TitleEdit", "Title", 134, QRect(120, 130, 273, 21),
               "The title of the compiled web site", &ProjectFields::title, nullptr, nullptr);
  output_edit_ = AddField("OutputEdit", "Compiled Web", 167, QRect(120, 163, 273, 22),
                          "Executable output of the compiler", &ProjectFields::output_file,
                          ":/art/glyph-program.png", &ProjectPage::OutputEditBtnClick);

  prefs_btn_ = new QPushButton("Preferences", this);
  prefs_btn_->setObjectName("PrefsBtn");
  prefs_btn_->setGeometry(156, 219, 98, 35);
  MakeRounded(*prefs_btn_);
  hints_.Attach(prefs_btn_, "Set or edit the preferences\r\nfor the current web site");
  // Each call puts the second widget after the first, so the pairs must form a chain, each
  // starting where the last one ended.
  setTabOrder(web_dir_edit_, start_page_edit_);
  setTabOrder(start_page_edit_, title_edit_);
  setTabOrder(title_edit_, output_edit_);
  setTabOrder(output_edit_, prefs_btn_);
}

// The two member pointers let one method build all the fields: `field` says which string of the
// model the text belongs to, and `chooser` which method its button runs. `glyph` is read only when
// there is a chooser, so both may be null together.
QLineEdit* ProjectPage::AddField(const char* name, const char* caption, int label_top, QRect place,
                                 const char* hint, std::string ProjectFields::*field,
                                 const char* glyph, void (ProjectPage::*chooser)()) {
  AddLabel(this, caption, QPoint(22, label_top));
  auto* edit = new QLineEdit(this);
  edit->setObjectName(name);
  edit->setGeometry(place);
  hints_.Attach(edit, hint);
  // textEdited, not textChanged: the latter also fires for setText, and then ShowProject would
  // mark a freshly shown project as modified.
  connect(edit, &QLineEdit::textEdited, this,
          [this, field](const QString& text) { TakeField(field, text); });
  if (chooser != nullptr) {
    QAction* button = edit->addAction(QIcon(glyph), QLineEdit::TrailingPosition);
    // Gives the button a name derived from its field, such as "WebDirEditBtn".
    button->setObjectName(QString(name) + "Btn");
    connect(button, &QAction::triggered, this, chooser);
  }
  return edit;
}

void ProjectPage::ShowProject() {
  project_lbl_->SetPath(ToQString(ShownText(model_.ProjectFileName)));
  ShowModifiedMark();
  compile_date_lbl_->setText(
      ToQString(model_.CompileDateLbl.empty() ? "Unknown" : model_.CompileDateLbl));
  compile_date_lbl_->adjustSize();
  // The label is never narrower than 56 pixels and always 17 high: a date 40 pixels wide gets 56,
  // while one of 130 keeps its 130.
  compile_date_lbl_->resize(std::max(compile_date_lbl_->width(), 56), 17);
  // A reference to the live fields is enough, because the setText calls below do not lead back to
  // TakeField and so cannot change them midway.
  const ProjectFields& fields = model_.Fields;
  web_dir_edit_->setText(ToQString(fields.web_dir));
  start_page_edit_->setText(ToQString(fields.start_page));
  title_edit_->setText(ToQString(fields.title));
  output_edit_->setText(ToQString(fields.output_file));
}

void ProjectPage::ShowModifiedMark() {
  QPalette palette = project_lbl_->palette();
  // Sets the colour in both cases, so the name turns black again once the flag is cleared and
  // ShowProject runs.
  palette.setColor(QPalette::WindowText, model_.ProjectModified ? Qt::red : Qt::black);
  project_lbl_->setPalette(palette);
}

void ProjectPage::TakeField(std::string ProjectFields::*field, const QString& text) {
  model_.Fields.*field = FromQString(text);
  // Only the mark changes: the field being typed into keeps its cursor.
  model_.ProjectModified = true;
  // Reads ProjectModified, so it has to come after the flag is set.
  ShowModifiedMark();
}

void ProjectPage::WebDirEditBtnClick() {
  const std::optional<std::string> folder = questions_.ChooseFolder(kFolderPrompt);
  // Cancelling leaves the field, the model and the modified mark as they were.
  if (!folder) return;
  web_dir_edit_->setText(ToQString(*folder));
  // Reads the text back from the field, so the model holds exactly what the page shows.
  TakeField(&ProjectFields::web_dir, web_dir_edit_->text());
}

void ProjectPage::StartPageEditBtnClick() {
  // Taken from the field as it stands, so the dialog and the check below both use a directory that
  // was only just typed.
  const std::string web_dir = FromQString(web_dir_edit_->text());
  const std::optional<std::string> page =
      questions_.ChooseOpenFile(PageChooser("Choose The Initial Page To Show On Startup", web_dir));
  if (!page) return;
  // The check comes before anything is written, so a refused page leaves the earlier start page in
  // both the field and the model. It covers a page picked in the dialog; typed text goes straight
  // to TakeField.
  if (!StartPageInWebDirectory(web_dir, *page)) {
    questions_.Ask(MessageKind::kError, "Error", OutsideWebDirectoryText(*page, web_dir),
                   MessageButtons::kOk);
    return;
  }
  start_page_edit_->setText(ToQString(*page));
  TakeField(&ProjectFields::start_page, start_page_edit_->text());
}

void ProjectPage::OutputEditBtnClick() {
  // The output need not exist yet, so this is a save dialog with must_exist off. It gets neither a
  // starting folder nor a proposed name.
  const std::optional<std::string> output = questions_.ChooseSaveFile(FileDialogOptions{
      .title = "Your Compiled Web Executable",
      .filter = kOutputFilter,
      .default_extension = "",
      .initial_directory = std::nullopt,
      .file_name = std::nullopt,
      .must_exist = false,
  });
  if (!output) return;
  output_edit_->setText(ToQString(*output));
  TakeField(&ProjectFields::output_file, output_edit_->text());
}

}  // namespace quorvex::ui
