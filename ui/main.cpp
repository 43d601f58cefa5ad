// quorvex: the desktop program. With no arguments it reopens the last
// project; with a project file it opens it; with "/COMPILE" (or "-COMPILE",
// "-C") and project files it compiles each and closes, with exit status 0
// only when every project compiled.
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QTimer>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program_files.h"
#include "platform/interrupt_watch.h"
#include "ui/application_look.h"
#include "ui/art_resources.h"
#include "ui/dialog_questions.h"
#include "ui/main_window.h"
#include "ui/splash.h"

namespace {

// How often the program looks for SIGINT and SIGTERM.
constexpr int kInterruptPollMilliseconds = 100;
// The exit status of a run ended by a signal or a failed batch.
constexpr int kFailureStatus = 1;

QIcon ApplicationIcon() {
  QIcon icon;
  for (const char* size : {"16", "32", "48", "256"}) {
    icon.addFile(QString(":/art/icon-%1.png").arg(size));
  }
  return icon;
}

// A batch compile where no window can be seen: nobody can answer a question.
bool Unattended(const std::vector<std::string>& arguments) {
  const QString platform = QGuiApplication::platformName();
  return quorvex::ClassifyArguments(arguments) == quorvex::StartCommand::kBatch &&
         (platform == "offscreen" || platform == "minimal");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Quorvex");
  quorvex::ui::UseProgramLook();
  quorvex::LoadArtResources();
  QApplication::setWindowIcon(ApplicationIcon());

  // What Qt left of the command line: the words after the program's path.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  auto* splash = new quorvex::ui::Splash(QImage(":/art/splash.png"));

  quorvex::InterruptWatch interrupts;
  quorvex::ui::DialogQuestions dialog_questions;
  quorvex::ui::UnattendedQuestions unattended_questions;
  quorvex::ui::UserQuestions& questions =
      Unattended(arguments) ? static_cast<quorvex::ui::UserQuestions&>(unattended_questions)
                            : dialog_questions;
  quorvex::ui::MainWindow window(
      quorvex::RunFilesFor(quorvex::RunningProgramPath(argv[0])), arguments, questions);
  splash->CloseWhenActive(&window);
  window.Create();
  window.show();

  QTimer interrupt_poll;
  QObject::connect(&interrupt_poll, &QTimer::timeout, &window, [&window] {
    if (quorvex::InterruptWatch::Requested()) window.Terminate(kFailureStatus);
  });
  interrupt_poll.start(kInterruptPollMilliseconds);

  const int status = QApplication::exec();
  return status != 0 || window.BatchFailed() ? kFailureStatus : 0;
}
