/*
 * Answers the program's questions in two ways. DialogQuestions shows modal boxes over the active
 * window, while UnattendedQuestions works without a user: it writes most messages to standard
 * error and returns the answer that declines. Both use Refusal, so a box closed without a choice
 * and a run without a user give the same answer. Callers see an empty optional or false in either
 * case and need not know which of the two they are talking to.
 */
#include "ui/dialog_questions.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <iostream>

#include "platform/shown_text.h"
#include "project/text_lines.h"
#include "ui/text.h"

namespace quorvex::ui {
namespace {

QMessageBox::Icon IconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::kWarning:
      return QMessageBox::Warning;
    case MessageKind::kError:
      return QMessageBox::Critical;
    case MessageKind::kInformation:
      return QMessageBox::Information;
    case MessageKind::kConfirmation:
      return QMessageBox::Question;
  }
  // Reached only by a value outside the enumeration; the switch has no default, so a compiler can
  // warn when a new kind is left out.
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ButtonsOf(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk:
      return QMessageBox::Ok;
    case MessageButtons::kOkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::kYesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::kYesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

// A modal box over the active window; the button chosen, or NoButton when the
// box was closed some other way. The text is plain text, never markup, with
// the names in it shown escaped.
QMessageBox::StandardButton Show(QMessageBox::Icon icon, std::string_view caption,
                                 std::string_view text, QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, ToQString(ShownText(caption)), ToQString(ShownMessage(text)), buttons,
                  QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  const int result = box.exec();
  // Without a clicked button the result code is handed on as it is. Callers compare with the
  // buttons they know and take anything else as a refusal.
  return box.clickedButton() ? box.standardButton(box.clickedButton())
                             : static_cast<QMessageBox::StandardButton>(result);
}

// The answer that changes nothing for a box with `buttons`.
MessageAnswer Refusal(MessageButtons buttons) {
  // A box with only OK has no way to decline, so its refusal is kOk as well.
  switch (buttons) {
    case MessageButtons::kOk:
      return MessageAnswer::kOk;
    case MessageButtons::kYesNo:
      return MessageAnswer::kNo;
    case MessageButtons::kOkCancel:
    case MessageButtons::kYesNoCancel:
      return MessageAnswer::kCancel;
  }
  return MessageAnswer::kCancel;
}

// The modal input box of AskText and AskPassword; none on Cancel.
std::optional<std::string> Input(std::string_view caption, std::string_view prompt,
                                 std::string_view current, QLineEdit::EchoMode echo) {
  QInputDialog box(QApplication::activeWindow());
  box.setWindowTitle(ToQString(ShownText(caption)));
  box.setLabelText(ToQString(ShownMessage(prompt)));
  box.setTextEchoMode(echo);
  // Unlike the caption and prompt, the current value goes in unescaped: it is edited and returned,
  // and escaping would change the caller's data.
  box.setTextValue(ToQString(current));
  // An accepted empty field returns an empty string, which callers can tell from Cancel's empty
  // optional.
  if (box.exec() != QDialog::Accepted) return std::nullopt;
  return FromQString(box.textValue());
}

// One line on standard error, "quorvex: TEXT", the names in it shown escaped.
void Tell(std::string_view text) {
  std::cerr << "quorvex: " << OnOneLine(ShownMessage(text)) << std::endl;
}

}  // namespace

MessageAnswer DialogQuestions::Ask(MessageKind kind, std::string_view caption,
                                   std::string_view text, MessageButtons buttons) {
  switch (Show(IconOf(kind), caption, text, ButtonsOf(buttons))) {
    case QMessageBox::Ok:
      return MessageAnswer::kOk;
    case QMessageBox::Yes:
      return MessageAnswer::kYes;
    case QMessageBox::No:
      return MessageAnswer::kNo;
    default:
      // Cancel lands here along with a closed box: for kYesNoCancel it becomes kCancel, and for
      // kYesNo a closed box becomes kNo.
      return Refusal(buttons);
  }
}

bool DialogQuestions::AskOverwrite(std::string_view text) {
  return Show(QMessageBox::Warning, "Warning", text, QMessageBox::Yes | QMessageBox::Cancel) ==
         QMessageBox::Yes;
}

bool DialogQuestions::AskAbort(std::string_view text) {
  // Built here rather than through Show, which offers no way to set the default button, the Escape
  // button or a button's text.
  QMessageBox box(QMessageBox::Question, "Confirm", ToQString(ShownMessage(text)),
                  QMessageBox::NoButton, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  // Cancel first, as the default and the Escape button: a stray Enter must
  // not throw a compile away.
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  QPushButton* abort = box.addButton(QMessageBox::Abort);
  abort->setText("&Abort");  // reached from the keyboard too, as Alt+A
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.exec();
  // True only for a click on Abort itself; any other way of closing the box lets the compile go
  // on.
  return box.clickedButton() == abort;
}

CompletedAnswer DialogQuestions::AskCompleted(std::string_view text, bool can_test) {
  QMessageBox box(QMessageBox::Information, "Information", ToQString(ShownMessage(text)),
                  QMessageBox::NoButton, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  // Stays null when testing is not on offer, which the default button and the answer below both
  // have to allow for.
  QPushButton* test = can_test ? box.addButton("&Test Web Site", QMessageBox::YesRole) : nullptr;
  QPushButton* folder = box.addButton("Open &Folder", QMessageBox::ActionRole);
  QPushButton* close = box.addButton(QMessageBox::Close);
  // Enter starts the test where there is one and otherwise just closes the box.
  box.setDefaultButton(test != nullptr ? test : close);
  box.setEscapeButton(close);
  box.exec();
  if (box.clickedButton() == folder) return CompletedAnswer::kOpenFolder;
  // The null check matters: with no test button and no clicked button, both sides would be null
  // and compare equal, giving kTestSite.
  if (test != nullptr && box.clickedButton() == test) return CompletedAnswer::kTestSite;
  return CompletedAnswer::kClose;
}

void DialogQuestions::ShowError(std::string_view message) {
  Show(QMessageBox::Critical, QApplication::applicationName().toStdString(), message,
       QMessageBox::Ok);
}

void DialogQuestions::ShowWarning(std::string_view text) {
  Show(QMessageBox::Warning, "Warning", text, QMessageBox::Ok);
}

std::optional<std::string> DialogQuestions::ChooseOpenFile(const FileDialogOptions& options) {
  return FileDialogs::Run(dialogs_.PrepareOpen(options));
}

std::optional<std::string> DialogQuestions::ChooseSaveFile(const FileDialogOptions& options) {
  return FileDialogs::Run(dialogs_.PrepareSave(options));
}

std::optional<std::string> DialogQuestions::ChooseFolder(std::string_view prompt) {
  // Qt's own dialog is used instead of the desktop's, and it returns an empty string when the user
  // cancels.
  const QString folder = QFileDialog::getExistingDirectory(
      QApplication::activeWindow(), ToQString(prompt), QString(),
      QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (folder.isEmpty()) return std::nullopt;
  return FromQString(folder);
}

bool DialogQuestions::Confirm(std::string_view text) {
  // Only Yes confirms; Cancel and closing the box both give false.
  return Show(QMessageBox::Question, "Confirm", text, QMessageBox::Yes | QMessageBox::Cancel) ==
         QMessageBox::Yes;
}

std::optional<std::string> DialogQuestions::AskText(std::string_view caption,
                                                    std::string_view prompt,
                                                    std::string_view current) {
  return Input(caption, prompt, current, QLineEdit::Normal);
}

std::optional<std::string> DialogQuestions::AskPassword(std::string_view caption,
                                                        std::string_view prompt,
                                                        std::string_view current) {
  // Differs from AskText only in the echo mode, which hides the typed characters; the text comes
  // back in the same way.
  return Input(caption, prompt, current, QLineEdit::Password);
}

MessageAnswer UnattendedQuestions::Ask(MessageKind /*kind*/, std::string_view /*caption*/,
                                       std::string_view text, MessageButtons buttons) {
  Tell(text);
  // The caller gets what a user who declined would have given: kNo for kYesNo, kCancel where there
  // is a Cancel, and kOk for a plain notice.
  return Refusal(buttons);
}

bool UnattendedQuestions::AskOverwrite(std::string_view text) {
  Tell(text);
  return false;
}

// Prints nothing; false means that the compile carries on, as when a user picks Cancel.
bool UnattendedQuestions::AskAbort(std::string_view /*text*/) { return false; }

CompletedAnswer UnattendedQuestions::AskCompleted(std::string_view text, bool /*can_test*/) {
  // Goes through ShowWarning rather than Tell, so a message of several lines keeps them instead of
  // being folded into one.
  ShowWarning(text);
  return CompletedAnswer::kClose;
}

void UnattendedQuestions::ShowError(std::string_view message) { Tell(message); }

// A line of the message each; a line break of a name shows escaped within its
// line.
void UnattendedQuestions::ShowWarning(std::string_view text) {
  for (const std::string& line : ParseLines(ShownMessage(text))) {
    // Blank lines, which only space out the text in a box, are dropped, so each printed line
    // carries the prefix and some text.
    if (!line.empty()) std::cerr << "quorvex: " << line << std::endl;
  }
}

std::optional<std::string> UnattendedQuestions::ChooseOpenFile(const FileDialogOptions& options) {
  // The dialog's title tells the reader of the log which choice was skipped; the empty optional
  // then reads as a cancelled dialog.
  Tell(options.title + ": no file can be chosen without a user");
  return std::nullopt;
}

std::optional<std::string> UnattendedQuestions::ChooseSaveFile(const FileDialogOptions& options) {
  Tell(options.title + ": no file can be chosen without a user");
  return std::nullopt;
}

std::optional<std::string> UnattendedQuestions::ChooseFolder(std::string_view /*prompt*/) {
  // Declines without a message, unlike the two file choosers above.
  return std::nullopt;
}

bool UnattendedQuestions::Confirm(std::string_view text) {
  Tell(text);
  // Same result as Cancel in the box, so whatever needed confirming does not go ahead.
  return false;
}

std::optional<std::string> UnattendedQuestions::AskText(std::string_view caption,
                                                        std::string_view /*prompt*/,
                                                        std::string_view /*current*/) {
  Tell(std::string(caption) + ": no answer can be given without a user");
  // The current value is not returned as an answer: that would look like a user who had accepted
  // it.
  return std::nullopt;
}

// The current value is a password: it is never printed.
std::optional<std::string> UnattendedQuestions::AskPassword(std::string_view caption,
                                                            std::string_view /*prompt*/,
                                                            std::string_view /*current*/) {
  Tell(std::string(caption) + ": no answer can be given without a user");
  return std::nullopt;
}

}  // namespace quorvex::ui
