// What the window shows of names from outside (a site's files, projects,
// outputs): their control characters escaped, in its message boxes, on
// standard error when nobody watches, on the compile page and in the list of
// protected pages.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <string>

#include "project/line_list.h"
#include "ui/art_resources.h"
#include "ui/compile_page.h"
#include "ui/dialog_questions.h"
#include "ui/password_pages.h"
#include "ui/widgets/balloon_hint.h"
#include "ui/widgets/path_label.h"

namespace quorvex::ui {
namespace {

// What a message box showed.
struct ShownBox {
  // Stays false when no visible message box is found, so a test can tell that apart from a box
  // with empty text.
  bool shown = false;
  QString text;
  Qt::TextFormat format = Qt::AutoText;
};

// Runs `ask`, which opens a modal message box; records what the box shows and
// answers it with its Cancel button, or else its OK button.
ShownBox BoxShownBy(const std::function<void()>& ask) {
  ShownBox seen;
  // A timer of zero fires once an event loop runs, which here is the loop the modal box starts
  // inside `ask`. It must be set before `ask` is called, because `ask` does not return until the
  // box is answered.
  QTimer::singleShot(0, [&seen] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box == nullptr || !box->isVisible()) continue;
      // Text and format are copied before the click, because the click closes the box and lets
      // `ask` return.
      seen = {true, box->text(), box->textFormat()};
      // `button` gives null for a button the box does not have. Cancel goes first so that a
      // question is turned down, which is why AskOverwrite is expected to return false below.
      QAbstractButton* answer = box->button(QMessageBox::Cancel);
      (answer != nullptr ? answer : box->button(QMessageBox::Ok))->click();
    }
  });
  ask();
  return seen;
}

// One row of the table: `ask` puts the message to the questions object, `text` is what the box
// must then show, and `name` marks the row in a failure.
struct BoxCase {
  const char* name;
  std::function<void(DialogQuestions&)> ask;
  const char* text;
};

TEST(ShownNamesTest, MessageBoxesShowNamesEscapedAsPlainText) {
  const BoxCase cases[] = {
      {"Error",
       [](DialogQuestions& questions) {
         // The octal escape \033 ends after three digits, so the name holds byte 0x1b followed by
         // "[2J". The box must show that byte as the four characters \x1b.
         questions.ShowError("Cannot open /site/a\033[2Jb.html: No such file or directory");
       },
       "Cannot open /site/a\\x1b[2Jb.html: No such file or directory"},
      {"Overwrite",
       [](DialogQuestions& questions) {
         // The tab and the bell (0x07) belong to the name and are escaped, while the pair \r\n is
         // the message's own line break and comes out as a plain \n.
         EXPECT_FALSE(questions.AskOverwrite("/out/tab\tbell\a\r\nalready exists, Overwrite ?"));
       },
       "/out/tab\\tbell\\x07\nalready exists, Overwrite ?"},
      {"Question",
       [](DialogQuestions& questions) {
         questions.Ask(MessageKind::kWarning, "Warning",
                       "/p/new\nline\xc2\x9b.qvx\r\nhas changed and not been saved, Do you wish "
                       "to save it now ?",
                       MessageButtons::kYesNoCancel);
       },
       "/p/new\\nline\\u009b.qvx\nhas changed and not been saved, Do you wish to save it now ?"},
      {"PassedOverFiles",
       [](DialogQuestions& questions) {
         // The <b> tags must come through unchanged, which works only because the box's format is
         // plain text.
         questions.ShowWarning(
             "These files and folders of the site were not added:\r\n\r\n/site/<b>x</b>\033]0;t"
             "\a.htm: a link to nothing");
       },
       "These files and folders of the site were not added:\n\n/site/<b>x</b>\\x1b]0;t\\x07.htm: "
       "a link to nothing"},
  };
  DialogQuestions questions;
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ShownBox box = BoxShownBy([&] { c.ask(questions); });
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.text.toStdString(), c.text);
    EXPECT_EQ(box.format, Qt::PlainText) << "a name's markup is no markup";
  }
}

TEST(ShownNamesTest, UnwatchedRunTellsNamesEscapedOnStandardError) {
  UnattendedQuestions questions;
  ::testing::internal::CaptureStderr();
  questions.ShowError("Cannot open /site/a\033[2Jb.html");
  // With nobody to ask, the answer is no. The question's \r\n turns into a space so that it stays
  // on one line, whereas the warning below gets a prefixed line for each of its \r\n parts.
  EXPECT_FALSE(questions.AskOverwrite("/out/a\tb\r\nalready exists, Overwrite ?"));
  questions.ShowWarning("Not added:\r\n/site/new\nline.htm: unreadable\r\n/site/\033[1mx: gone");
  // Reading the captured text also ends the capture, so it comes after the three calls and checks
  // their order too.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "quorvex: Cannot open /site/a\\x1b[2Jb.html\n"
            "quorvex: /out/a\\tb already exists, Overwrite ?\n"
            "quorvex: Not added:\n"
            "quorvex: /site/new\\nline.htm: unreadable\n"
            "quorvex: /site/\\x1b[1mx: gone\n");
}

TEST(ShownNamesTest, CompilePageAndPageListShowNamesEscaped) {
  LoadArtResources();
  // The image's pixels are left unset, as nothing here looks at a balloon. `hints` is declared
  // before both pages and so outlives them.
  BalloonHint hints{QImage(8, 8, QImage::Format_RGB32)};
  CompilePage compile_page(hints, nullptr);
  compile_page.ShowFile("/site/a\033[2Jb.html");
  EXPECT_EQ(compile_page.findChild<PathLabel*>("FileLbl")->Path().toStdString(),
            "/site/a\\x1b[2Jb.html");

  PasswordPage password_page(hints, nullptr);
  LineList pages;
  pages.Add("/site/\033]0;pwned\a.html");
  pages.Add("/site/plain page.html");
  password_page.ShowPages(pages);
  const QListWidget* page_box = password_page.findChild<QListWidget*>("PageBox");
  // Stops the test here on a wrong count, since `item` gives null for a row that does not exist.
  ASSERT_EQ(page_box->count(), 2);
  EXPECT_EQ(page_box->item(0)->text().toStdString(), "/site/\\x1b]0;pwned\\x07.html");
  EXPECT_EQ(page_box->item(1)->text().toStdString(), "/site/plain page.html");
}

}  // namespace
}  // namespace quorvex::ui
