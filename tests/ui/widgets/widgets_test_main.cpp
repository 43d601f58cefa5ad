// The main of the window's tests: a QApplication on the offscreen platform
// around GoogleTest, with the style and font the program sets.
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/application_look.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  quorvex::ui::UseProgramLook();
  return RUN_ALL_TESTS();
}
