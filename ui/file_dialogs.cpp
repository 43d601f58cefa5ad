#include "ui/file_dialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>

namespace quorvex::ui {

FileDialogs::FileDialogs(QWidget* parent) : open_(parent), save_(parent) {
  for (QFileDialog* dialog : {&open_, &save_}) {
    // Qt's own dialog keeps its settings between uses; the desktop's may not.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The designed filter names carry their patterns in their text already.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setSizeGripEnabled(true);
  }
  open_.setAcceptMode(QFileDialog::AcceptOpen);
  save_.setAcceptMode(QFileDialog::AcceptSave);
  save_.setOption(QFileDialog::DontConfirmOverwrite);
  save_.setFileMode(QFileDialog::AnyFile);
}

QFileDialog& FileDialogs::PrepareOpen(const FileDialogOptions& options) {
  Prepare(open_, options);
  open_.setFileMode(options.must_exist ? QFileDialog::ExistingFile
                                              : QFileDialog::AnyFile);
  return open_;
}

QFileDialog& FileDialogs::PrepareSave(const FileDialogOptions& options) {
  Prepare(save_, options);
  return save_;
}

void FileDialogs::Prepare(QFileDialog& dialog, const FileDialogOptions& options) {
  // The filter entry chosen last is kept by its place in the list.
  const qsizetype chosen = ChosenFilter(dialog);
  const QStringList filters = NameFilters(options.filter);
  dialog.setWindowTitle(QString::fromStdString(options.title));
  dialog.setNameFilters(filters);
  if (chosen >= 0 && chosen < filters.size()) dialog.selectNameFilter(filters[chosen]);
  if (options.default_extension) {
    dialog.setDefaultSuffix(QString::fromStdString(*options.default_extension));
  }
  // An empty starting folder leaves the dialog where its last use left it.
  if (options.initial_directory && !options.initial_directory->empty()) {
    dialog.setDirectory(QString::fromStdString(*options.initial_directory));
  }
  if (options.file_name) dialog.selectFile(QString::fromStdString(*options.file_name));
}

std::optional<std::string> FileDialogs::Run(QFileDialog& dialog) {
  const int result = dialog.exec();
  // The dialog lives on between uses, and so does the list of names its
  // completer offered while a name was typed: Return can close the dialog
  // with that list still showing over the window.
  for (const QCompleter* completer : dialog.findChildren<QCompleter*>()) {
    if (completer->popup() != nullptr) completer->popup()->hide();
  }
  if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(dialog.selectedFiles().constFirst()).toStdString();
}

QStringList FileDialogs::NameFilters(const std::string& filter) {
  // "Name|patterns|Name|patterns": Qt reads a filter's patterns from the last
  // parentheses of its text, separated by blanks, hides them from view, and
  // keeps the text with its runs of blanks made one.
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    filters << (parts[i] + " (" + patterns + ")").simplified();
  }
  return filters;
}

qsizetype FileDialogs::ChosenFilter(const QFileDialog& dialog) {
  // The dialog names its chosen filter as it shows it, without the patterns.
  const QString chosen = dialog.selectedNameFilter();
  const QStringList filters = dialog.nameFilters();
  for (qsizetype i = 0; i < filters.size(); ++i) {
    if (filters[i] == chosen || filters[i].startsWith(chosen + " (")) return i;
  }
  return -1;
}

}  // namespace quorvex::ui
