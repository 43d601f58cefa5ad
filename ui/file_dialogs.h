#pragma once

#include <QFileDialog>
#include <QString>
#include <optional>
#include <string>

#include "project/project_port.h"

namespace quorvex::ui {

// The filter of the choosers of a page of the site.
inline constexpr const char* kHtmlFilter =
    "HTML Documents         (*.htm, *.html)|*.htm;*.html|All Files                         "
    "(*.*)|*.*";

// The open dialog's settings for choosing a page of the site in `web_dir`.
inline FileDialogOptions PageChooser(const char* title, const std::string& web_dir) {
  return FileDialogOptions{
      .title = title,
      .filter = kHtmlFilter,
      .default_extension = std::nullopt,
      .initial_directory = web_dir,
      .file_name = std::nullopt,
      .must_exist = true,
  };
}

// The error box's text for a page chosen outside the web directory.
inline std::string OutsideWebDirectoryText(const std::string& page, const std::string& web_dir) {
  return page + "\r\nis not within your stated Web Directory :\r\n\r\n" + web_dir;
}

// The one open dialog and the one save dialog of the main window. Each use
// sets its title and filter and whatever else its options give; what a use
// leaves unset (the default extension, the starting folder, the file name)
// and the filter entry the user chose last carry over from the previous use
// of the same dialog. Both can be resized; the open dialog accepts only
// existing files when asked to, and the save dialog never asks before an
// existing file is chosen.
class FileDialogs {
 public:
  explicit FileDialogs(QWidget* parent = nullptr);

  // Applies `options` to the dialog and returns it, ready to show.
  QFileDialog& PrepareOpen(const FileDialogOptions& options);
  QFileDialog& PrepareSave(const FileDialogOptions& options);

  // Shows the prepared dialog modally; the chosen path, or none.
  static std::optional<std::string> Run(QFileDialog& dialog);

  // Qt's filter list for a filter in the form "Name|*.a;*.b|Name|*.*".
  static QStringList NameFilters(const std::string& filter);
  // The place of the dialog's chosen filter in its list; -1 for none.
  static qsizetype ChosenFilter(const QFileDialog& dialog);

 private:
  static void Prepare(QFileDialog& dialog, const FileDialogOptions& options);

  QFileDialog open_;
  QFileDialog save_;
};

}  // namespace quorvex::ui
