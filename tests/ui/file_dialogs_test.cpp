/*
 * Checks how filter strings in the form name|pattern|name|pattern become Qt name filters, and how
 * one FileDialogs object prepares its save and open dialogs. The save dialog is kept between uses,
 * so options left at nullopt keep their earlier values, while the open dialog has its own state.
 * No dialog is run; the tests read the prepared QFileDialog objects.
 */
#include "ui/file_dialogs.h"

#include <gtest/gtest.h>

#include <QDir>

#include "tests/support/temp_dir.h"

namespace quorvex::testing {
namespace {

// Names are padded with runs of spaces, which the name filters reduce to one.
constexpr const char* kProjects =
    "Project File           (*.qvx)|*.qvx|All Files                   (*.*)|*.*";
constexpr const char* kPrograms =
    "Executable Web       (*.exe)|*.exe|All Files                      (*.*)|*.*";

// The patterns are appended in brackets of their own, with spaces in place of semicolons.
TEST(FileDialogsTest, FiltersKeepTheirNamesAndPatterns) {
  EXPECT_EQ(ui::FileDialogs::NameFilters(
                "HTML Documents         (*.htm, *.html)|*.htm;*.html|All Files (*.*)|*.*"),
            (QStringList{"HTML Documents (*.htm, *.html) (*.htm *.html)",
                         "All Files (*.*) (*.*)"}));
}

TEST(FileDialogsTest, WhatAUseLeavesUnsetCarriesOver) {
  TempDir folder;
  quorvex::ui::FileDialogs dialogs;
  // The reference is kept, and the checks after the second PrepareSave read the same dialog
  // through it.
  QFileDialog& save = dialogs.PrepareSave(FileDialogOptions{
      .title = "Save Project As...",
      .filter = kProjects,
      .default_extension = "qvx",
      .initial_directory = folder.Path().string(),
      .file_name = "Untitled",
      .must_exist = false,
  });
  save.selectNameFilter(ui::FileDialogs::NameFilters(kProjects)[1]);  // the user picks "All Files"

  dialogs.PrepareSave(FileDialogOptions{.title = "Your Compiled Web Executable",
                                        .filter = kPrograms,
                                        .default_extension = std::nullopt,
                                        .initial_directory = std::nullopt,
                                        .file_name = std::nullopt,
                                        .must_exist = false});
  EXPECT_EQ(save.windowTitle(), "Your Compiled Web Executable");
  // The second filter stays chosen although the list itself was replaced.
  EXPECT_EQ(ui::FileDialogs::ChosenFilter(save), 1);
  EXPECT_EQ(save.defaultSuffix(), "qvx");
  // Both sides are made canonical, since the temporary directory may be reached through a symbolic
  // link.
  EXPECT_EQ(QDir(save.directory()).canonicalPath().toStdString(),
            std::filesystem::canonical(folder.Path()).string());

  // The open dialog is another dialog with settings of its own.
  QFileDialog& open = dialogs.PrepareOpen(FileDialogOptions{.title = "Open A Project File",
                                                            .filter = kProjects,
                                                            .default_extension = "qvx",
                                                            .initial_directory = std::nullopt,
                                                            .file_name = std::nullopt,
                                                            .must_exist = true});
  EXPECT_NE(&open, &save);
  EXPECT_EQ(open.fileMode(), QFileDialog::ExistingFile);
  // The choice made in the save dialog does not carry over.
  EXPECT_EQ(ui::FileDialogs::ChosenFilter(open), 0);
  EXPECT_TRUE(save.testOption(QFileDialog::DontConfirmOverwrite));
}

}  // namespace
}  // namespace quorvex::testing
