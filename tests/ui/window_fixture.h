#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/program_files.h"
#include "tests/support/temp_dir.h"
#include "ui/art_resources.h"
#include "ui/main_window.h"
#include "ui/user_questions.h"

namespace quorvex::testing {

// Answers the window's questions from a script and records them. Every
// question must have an answer queued: an unexpected one fails the test and
// gets the answer that changes nothing.
class ScriptedQuestions final : public ui::UserQuestions {
 public:
  struct Asked {
    // "ask", "overwrite", "abort", "confirm", "error", "warning", "open", "save",
    // "folder", "text", "password"
    std::string kind;
    std::string text;     // the text, or the dialog's title or the input box's caption
    std::string current;  // what an input box started with
  };

  // Queues the answer to the next question of `kind`: for "ask" a
  // MessageAnswer, for "overwrite"/"abort" a bool, for the choosers a path or
  // none; "error" and "warning" only need to be expected.
  void ExpectAsk(MessageAnswer answer) { asks_.push_back(answer); }
  void ExpectOverwrite(bool yes) { overwrites_.push_back(yes); }
  void ExpectAbort(bool abort) { aborts_.push_back(abort); }
  void ExpectCompleted(CompletedAnswer answer) { completions_.push_back(answer); }
  void ExpectConfirm(bool yes) { confirms_.push_back(yes); }
  void ExpectText(std::optional<std::string> text) { texts_.push_back(std::move(text)); }
  void ExpectPassword(std::optional<std::string> text) { passwords_.push_back(std::move(text)); }
  void ExpectError() { ++errors_expected_; }
  void ExpectWarning() { ++warnings_expected_; }
  void ExpectOpen(std::optional<std::string> path) { opens_.push_back(std::move(path)); }
  void ExpectSave(std::optional<std::string> path) { saves_.push_back(std::move(path)); }
  void ExpectFolder(std::optional<std::string> path) { folders_.push_back(std::move(path)); }

  // Runs while a question is asked, before it is answered.
  std::function<void(const Asked&)> on_question;

  std::vector<Asked> asked;
  std::vector<FileDialogOptions> dialogs;

  // True when every queued answer was taken.
  bool AllAnswered() const {
    return asks_.empty() && overwrites_.empty() && aborts_.empty() && completions_.empty() &&
           confirms_.empty() && opens_.empty() && saves_.empty() && folders_.empty() &&
           texts_.empty() && passwords_.empty() && errors_expected_ == 0 && warnings_expected_ == 0;
  }

  MessageAnswer Ask(MessageKind, std::string_view, std::string_view text, MessageButtons) override {
    Record("ask", text);
    if (asks_.empty()) {
      ADD_FAILURE() << "unexpected question: " << text;
      return MessageAnswer::kCancel;
    }
    return Take(asks_);
  }
  bool AskOverwrite(std::string_view text) override {
    Record("overwrite", text);
    if (overwrites_.empty()) {
      ADD_FAILURE() << "unexpected overwrite question: " << text;
      return false;
    }
    return Take(overwrites_);
  }
  bool AskAbort(std::string_view text) override {
    Record("abort", text);
    if (aborts_.empty()) {
      ADD_FAILURE() << "unexpected abort question: " << text;
      return false;
    }
    return Take(aborts_);
  }
  CompletedAnswer AskCompleted(std::string_view text, bool) override {
    Record("completed", text);
    if (completions_.empty()) {
      ADD_FAILURE() << "unexpected completion message: " << text;
      return CompletedAnswer::kClose;
    }
    return Take(completions_);
  }
  bool Confirm(std::string_view text) override {
    Record("confirm", text);
    if (confirms_.empty()) {
      ADD_FAILURE() << "unexpected confirmation: " << text;
      return false;
    }
    return Take(confirms_);
  }
  void ShowError(std::string_view message) override {
    Record("error", message);
    if (errors_expected_ == 0) {
      ADD_FAILURE() << "unexpected error: " << message;
    } else {
      --errors_expected_;
    }
  }
  void ShowWarning(std::string_view text) override {
    Record("warning", text);
    if (warnings_expected_ == 0) {
      ADD_FAILURE() << "unexpected warning: " << text;
    } else {
      --warnings_expected_;
    }
  }
  std::optional<std::string> ChooseOpenFile(const FileDialogOptions& options) override {
    dialogs.push_back(options);
    return Choose("open", options.title, opens_);
  }
  std::optional<std::string> ChooseSaveFile(const FileDialogOptions& options) override {
    dialogs.push_back(options);
    return Choose("save", options.title, saves_);
  }
  std::optional<std::string> ChooseFolder(std::string_view prompt) override {
    return Choose("folder", prompt, folders_);
  }
  std::optional<std::string> AskText(std::string_view caption, std::string_view,
                                     std::string_view current) override {
    return Input("text", caption, current, texts_);
  }
  std::optional<std::string> AskPassword(std::string_view caption, std::string_view,
                                         std::string_view current) override {
    return Input("password", caption, current, passwords_);
  }

 private:
  template <typename T>
  static T Take(std::deque<T>& queue) {
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
  }
  void Record(const char* kind, std::string_view text) {
    asked.push_back({kind, std::string(text), ""});
    if (on_question) on_question(asked.back());
  }
  std::optional<std::string> Choose(const char* kind, std::string_view title,
                                    std::deque<std::optional<std::string>>& queue) {
    Record(kind, title);
    if (queue.empty()) {
      ADD_FAILURE() << "unexpected " << kind << " dialog: " << title;
      return std::nullopt;
    }
    return Take(queue);
  }

  std::optional<std::string> Input(const char* kind, std::string_view caption,
                                   std::string_view current,
                                   std::deque<std::optional<std::string>>& queue) {
    asked.push_back({kind, std::string(caption), std::string(current)});
    if (on_question) on_question(asked.back());
    if (queue.empty()) {
      ADD_FAILURE() << "unexpected " << kind << " box: " << caption;
      return std::nullopt;
    }
    return Take(queue);
  }

  std::deque<MessageAnswer> asks_;
  std::deque<bool> overwrites_;
  std::deque<bool> aborts_;
  std::deque<CompletedAnswer> completions_;
  std::deque<bool> confirms_;
  std::deque<std::optional<std::string>> texts_;
  std::deque<std::optional<std::string>> passwords_;
  std::deque<std::optional<std::string>> opens_;
  std::deque<std::optional<std::string>> saves_;
  std::deque<std::optional<std::string>> folders_;
  int errors_expected_ = 0;
  int warnings_expected_ = 0;
};

// A main window over a program folder in a temporary directory that holds the
// real support archive, with its own placement file.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadArtResources();
    std::filesystem::create_directories(temp_ / "bin");
    std::filesystem::copy_file(QUORVEX_SUPPORT_ARCHIVE, temp_ / "bin/quorvex.dll");
  }
  void TearDown() override {
    window_.reset();
    EXPECT_TRUE(questions_.AllAnswered()) << "an expected question was never asked";
  }

  // Creates the window with `arguments` and lets its deferred start run.
  ui::MainWindow& Start(std::vector<std::string> arguments = {"/nothing"}) {
    window_ = std::make_unique<ui::MainWindow>(
        RunFiles{FindProgramFiles(At("bin/quorvex"), At("config") + "/"), Placement()},
        std::move(arguments), questions_);
    window_->Create();
    window_->show();
    QCoreApplication::processEvents();
    return *window_;
  }
  std::string Placement() const { return (temp_ / "quorvex.INI").string(); }
  std::string At(const std::string& name) const { return (temp_ / name).string(); }
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories((temp_ / name).parent_path());
    std::ofstream(temp_ / name, std::ios::binary) << bytes;
  }
  template <typename T = QWidget>
  T* Find(const char* name) {
    T* found = window_->findChild<T*>(name);
    if (found == nullptr) ADD_FAILURE() << "no control " << name;
    return found;
  }
  // Waits until the running page transition has ended.
  void FinishTransition() {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->TransitionRunning(); }, 5000));
  }

  TempDir temp_;
  ScriptedQuestions questions_;
  std::unique_ptr<ui::MainWindow> window_;
};

}  // namespace quorvex::testing
