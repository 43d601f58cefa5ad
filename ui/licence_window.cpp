/*
 * Lets the user edit the licence text, fill it from a file, copy it to a file or stage it for the
 * project. The constructor picks the text to open, and the menu then drives the private methods.
 * They share the document's modified flag: loading sets it, staging clears it, and closing asks
 * about the text while it is set. File errors are caught in the method that meets them and shown
 * through the questions object, so the window stays usable.
 */
#include "ui/licence_window.h"

#include <QAction>
#include <QBrush>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QVBoxLayout>

#include "app/custom_animation.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "project/project_files.h"
#include "ui/licence_file.h"
#include "ui/text.h"
#include "ui/widgets/balloon_hint.h"

namespace quorvex::ui {
namespace {

constexpr const char* kTextFilter =
    "Text Files             (*.txt)|*.txt|All Files                      (*.*)|*.*";

// A menu item shows its hint as its tool tip, one line per CR LF, and keeps
// it as written as its status tip.
void SetHint(QAction& action, const QString& hint) {
  action.setStatusTip(hint);
  action.setToolTip(BalloonHint::Lines(hint).join('\n').trimmed());
}

}  // namespace

LicenceWindow::LicenceWindow(UserQuestions& questions, std::string work_dir,
                             const std::string& licence_path, QWidget* parent)
    : QDialog(parent), questions_(questions), work_dir_(std::move(work_dir)) {
  setObjectName("TLicenceForm");
  setWindowTitle("User Licence Agreement");
  setModal(true);
  setSizeGripEnabled(true);
  QRect place(0, 0, 496, 408);
  // The parent may be a widget inside a window, so the centre is taken from its top-level window.
  // Without a parent the place stays at 0, 0.
  if (parent != nullptr) place.moveCenter(parent->window()->geometry().center());
  setGeometry(place);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Needs the layout made above, as it hangs the menu bar on layout().
  AddMenu();
  editor_ = new QPlainTextEdit(this);
  editor_->setObjectName("LicenceText");
  editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Lines wrap at the window's width: there is nothing to scroll sideways.
  editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette palette = editor_->palette();
  palette.setBrush(QPalette::Base, QBrush(QPixmap(":/art/wallpaper.png")));
  editor_->setPalette(palette);
  layout->addWidget(editor_);

  // The text saved since the preferences were opened, else the project's.
  const std::string staged = work_dir_ + kStagedLicenceFile;
  const std::string saved = work_dir_ + kLicenceEntry;
  // The staged file counts only when the caller names it; one that merely exists is passed over.
  // If the named staged file is gone, "deflic" is opened, and if that is missing too, the read of
  // licence_path fails and is reported below.
  const std::string opened = licence_path == staged && FileExists(staged) ? staged
                             : FileExists(saved)                          ? saved
                                                                          : licence_path;
  try {
    editor_->setPlainText(ReadLicenceFile(ToQString(opened)));
  } catch (const FileError& error) {
    questions_.ShowError(error.what());
  }
  // The text as opened counts as unedited, even after a failed read, so closing at once asks
  // nothing.
  editor_->document()->setModified(false);
}

void LicenceWindow::AddMenu() {
  auto* menu_bar = new QMenuBar(this);
  layout()->setMenuBar(menu_bar);
  QMenu* file_menu = menu_bar->addMenu("&File");
  file_menu->setObjectName("TFileSubMenu");
  // Qt menus show no tool tips by default, so the hints set by SetHint would stay hidden without
  // this.
  file_menu->setToolTipsVisible(true);
  const auto add_item = [&](const char* caption, const char* hint) {
    QAction* action = file_menu->addAction(caption);
    SetHint(*action, hint);
    return action;
  };
  connect(add_item("&Load From File", "Load licence from external text file"), &QAction::triggered,
          this, &LicenceWindow::LoadFromFile);
  connect(add_item("Save To &File", "Save licence to external text file"), &QAction::triggered,
          this, &LicenceWindow::SaveToFile);
  connect(add_item("&Save",
                   "Save licence\r\n(not saved to project until\r\nyou finish editing "
                   "preferences)\r\n"),
          &QAction::triggered, this, &LicenceWindow::Save);
  connect(add_item("&Exit", "Exit licence editor"), &QAction::triggered, this,
          &LicenceWindow::reject);
}

void LicenceWindow::LoadFromFile() {
  const std::optional<std::string> path = questions_.ChooseOpenFile(FileDialogOptions{
      .title = "Load Licence From File",
      .filter = kTextFilter,
      .default_extension = std::nullopt,
      .initial_directory = std::nullopt,
      .file_name = std::nullopt,
      .must_exist = true,
  });
  if (!path) return;
  try {
    // The file is read before the editor is touched, so a failed read keeps the present text and
    // its modified flag.
    editor_->setPlainText(ReadLicenceFile(ToQString(*path)));
    // The loaded text is not yet the project's licence.
    editor_->document()->setModified(true);
  } catch (const FileError& error) {
    questions_.ShowError(error.what());
  }
}

// Writes a copy only. The modified flag stays as it is, because the project's staged licence has
// not changed, and closing still asks about unsaved edits.
void LicenceWindow::SaveToFile() {
  const std::optional<std::string> path = questions_.ChooseSaveFile(FileDialogOptions{
      .title = "Save Licence To File",
      .filter = kTextFilter,
      .default_extension = "txt",
      .initial_directory = std::nullopt,
      .file_name = std::nullopt,
      .must_exist = false,
  });
  if (!path) return;
  try {
    WriteLicenceFile(ToQString(*path), editor_->toPlainText());
  } catch (const FileError& error) {
    questions_.ShowError(error.what());
  }
}

// Writes the staged file, not the project's entry. The flag is cleared and the signal sent only
// after the write has succeeded, so a receiver finds the file in place, and after a failure the
// edits still count as unsaved.
bool LicenceWindow::Save() {
  const std::string path = work_dir_ + kStagedLicenceFile;
  try {
    WriteLicenceFile(ToQString(path), editor_->toPlainText());
  } catch (const FileError& error) {
    questions_.ShowError(error.what());
    return false;
  }
  editor_->document()->setModified(false);
  emit LicenceSaved(path);
  return true;
}

void LicenceWindow::reject() {
  if (editor_->document()->isModified()) {
    switch (questions_.Ask(MessageKind::kConfirmation, "User Licence Agreement",
                           "The licence text has changed.\r\nSave it before closing?",
                           MessageButtons::kYesNoCancel)) {
      case MessageAnswer::kYes:
        // A failed save keeps the window open, so the edits are not lost with it.
        if (!Save()) return;
        break;
      case MessageAnswer::kNo:
        break;
      // Cancel, or any answer other than Yes and No, leaves the window and its text as they are.
      default:
        return;
    }
  }
  // The dialog's result is Rejected even when the text was saved on the way; LicenceSaved is what
  // tells of a save.
  QDialog::reject();
}

}  // namespace quorvex::ui
