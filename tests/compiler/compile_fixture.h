/*
 * Runs a real Compiler against a small site in a temporary directory and answers its questions
 * from a script, so that a test can check both the produced file and what a user would have been
 * shown. A test first changes model_ and fills the answers of port_, then calls
 * compiler_.CompileBtnClick(), then looks at the records of port_ and reads the output back
 * through Entries or Extract. The archive signatures are shared state: those two helpers switch
 * them to the project's, and set-up and tear-down put the standard ones back.
 */
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/aes_extra_field.h"
#include "archive/signatures.h"
#include "archive/zip_reader.h"
#include "archive/zip_writer.h"
#include "compiler/compile_port.h"
#include "compiler/compiler.h"
#include "platform/memory_stream.h"
#include "project/project_files.h"
#include "project/project_model.h"
#include "project/project_port.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace quorvex::testing {

// A message box the compile showed.
struct Asked {
  MessageKind kind;
  std::string text;
  MessageButtons buttons;
};

// A front end that answers from a script and records what it was told: every
// question, the labels and gauges of the compile page and the window steps.
// Questions without a scripted answer fail the test.
class ScriptedPort final : public CompilePort, public ProjectPort {
 public:
  MessageAnswer Ask(MessageKind kind, std::string_view, std::string_view text,
                    MessageButtons buttons) override {
    // The question is recorded before the script is looked at, so it shows up in asked even when
    // no answer was left for it.
    asked.push_back({kind, std::string(text), buttons});
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text;
      // Cancel lets the compile run to an end after the failure, so the test still finishes and
      // reports.
      return MessageAnswer::kCancel;
    }
    const MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool AskOverwrite(std::string_view text) override {
    // The call brings no kind or buttons, so fixed ones are recorded; asked then holds every sort
    // of question in the order they came.
    asked.push_back({MessageKind::kWarning, std::string(text), MessageButtons::kOkCancel});
    if (overwrite_answers.empty()) {
      ADD_FAILURE() << "unexpected overwrite question: " << text;
      return false;
    }
    const bool answer = overwrite_answers.front();
    overwrite_answers.pop_front();
    return answer;
  }
  // One standing answer serves however many times this is asked, so unlike the other questions it
  // cannot run out and fail the test.
  bool AskAbort(std::string_view text) override {
    asked.push_back({MessageKind::kConfirmation, std::string(text), MessageButtons::kOkCancel});
    return abort_answer;
  }
  CompletedAnswer AskCompleted(std::string_view text, bool can_test) override {
    asked.push_back({MessageKind::kInformation, std::string(text), MessageButtons::kOk});
    // This list has one item per completion message, while asked mixes all questions, so the two
    // indexes need not agree.
    completed_can_test.push_back(can_test);
    if (completed_answers.empty()) {
      ADD_FAILURE() << "unexpected completion message: " << text;
      return CompletedAnswer::kClose;
    }
    const CompletedAnswer answer = completed_answers.front();
    completed_answers.pop_front();
    return answer;
  }
  void ReportCompleted(std::string_view text) override { reported.emplace_back(text); }
  // save_file is not used up: each dialog gets the same path until the test changes it, and an
  // empty optional acts as a cancelled dialog.
  std::optional<std::string> ChooseSaveFile(const FileDialogOptions& options) override {
    dialogs.push_back(options);
    return save_file;
  }
  std::optional<std::string> ChooseOpenFile(const FileDialogOptions&) override {
    return std::nullopt;
  }

  void Pump() override {
    // Counted before the hook runs, so a hook that wants the first call sees pumps == 1. The hook
    // lets a test act in the middle of a compile.
    ++pumps;
    if (on_pump) on_pump();
  }
  void ShowAction(std::string_view text) override { actions.emplace_back(text); }
  void ShowFile(std::string_view text) override { files.emplace_back(text); }
  void ShowFileProgress(int percent) override { file_progress.push_back(percent); }
  void ShowTotalProgress(int percent) override {
    total_progress.push_back(percent);
    // Pairs the gauge with the latest action text, or with an empty one when the gauge moves
    // before any action was shown.
    total_by_action.emplace_back(actions.empty() ? "" : actions.back(), percent);
  }
  void ReportPassedOver(std::string_view path, std::string_view reason) override {
    passed_over.emplace_back(path, reason);
  }
  void ShowCompilePage() override { ++compile_page_shown; }
  void ShowCompleted() override {
    // -1 marks that no total was shown before completion, which no real percentage could be
    // confused with.
    completed_total.push_back(total_progress.empty() ? -1 : total_progress.back());
  }
  void EndCompile() override { ++compile_ended; }
  void OpenOutput(const std::string& path) override { opened.push_back(path); }
  void OpenFolder(const std::string& path) override { folders_opened.push_back(path); }

  std::deque<MessageAnswer> answers;
  std::deque<bool> overwrite_answers;
  std::deque<CompletedAnswer> completed_answers;
  bool abort_answer = true;
  std::optional<std::string> save_file;
  std::function<void()> on_pump;

  std::vector<Asked> asked;
  std::vector<FileDialogOptions> dialogs;
  std::vector<std::string> actions;
  std::vector<std::string> files;
  std::vector<int> file_progress;
  std::vector<int> total_progress;
  std::vector<std::pair<std::string, int>> total_by_action;  // with the step shown
  std::vector<std::string> opened;
  std::vector<std::string> folders_opened;
  std::vector<std::string> reported;     // ReportCompleted's texts
  std::vector<bool> completed_can_test;  // AskCompleted's offers
  std::vector<int> completed_total;      // the total gauge when ShowCompleted came
  std::vector<std::pair<std::string, std::string>> passed_over;  // path, reason
  int pumps = 0;
  int compile_page_shown = 0;
  int compile_ended = 0;
};

// One entry of a compiled output, read back with the engine.
struct OutputEntry {
  std::string name;  // stored name, "\" separators
  bool encrypted = false;
  bool aes256 = false;  // encrypted with AES-256 in the AE-2 form
};

// A site, a working directory with the support files, and a compiler on a
// project model for them. The viewer stub is a copy of /bin/true.
class CompileTest : public ::testing::Test {
 protected:
  // Only the site and the working folder are made here. The folder "out" is left for the compile
  // to create, so a test that puts an older output there must create it first.
  void SetUp() override {
    SetArchiveSignatures(StandardSignatures);
    std::filesystem::create_directories(Path("work"));
    std::filesystem::create_directories(Path("site/img"));
    std::filesystem::copy_file("/bin/true", Path("work/[@@]header"));
    WriteText("work/default.avi", "RIFF default animation");
    WriteText("site/index.htm", "<html><body>Welcome</body></html>");
    WriteText("site/members.htm", "<html><body>Members only: the secret recipe</body></html>");
    WriteText("site/img/logo.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
    WriteText("site/img/prices.htm", "<html><body>Prices for members</body></html>");
    zip_.PackLevel = 9;
    model_.Fields = {.web_dir = Path("site"),
                     .start_page = Path("site/index.htm"),
                     .title = "Test Site",
                     .output_file = Path("out/site")};
    NewProjectDefaults(model_.PrefsList);
    // In batch mode a success asks nothing. A test of the completion message turns this off and
    // must script completed_answers.
    compiler_.BatchMode = true;
  }
  // Entries and Extract leave the project's signatures set; without this they would carry over
  // into the next test of the same process.
  void TearDown() override { SetArchiveSignatures(StandardSignatures); }

  std::string Path(const std::string& name) const { return (dir_.Path() / name).string(); }
  // The closing separator belongs to the value, since file names are appended to it directly.
  std::string WorkDir() const { return Path("work") + "/"; }

  void WriteText(const std::string& name, const std::string& text) const {
    WriteFileBytes(dir_.Path() / name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  std::string ReadText(const std::string& path) const {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
  }

  // Page and password belong together by their position in two lists, so both must grow by one; a
  // page added alone makes the compile refuse.
  void Protect(const std::string& page, const std::string& password) {
    model_.PagesForPasswords.Add(page);
    model_.PagePasswords.Add(password);
  }

  // Saves the project as it stands to `path`, packed at `level` (0 stores).
  void SaveProject(const std::string& path, int level = 9) {
    // Works on a copy and with a port and writer of its own, so whatever saving does to them
    // leaves model_, port_ and zip_ as the test set them.
    ProjectModel saved = model_;
    ScriptedPort project_port;
    TZipWriter writer;
    writer.PackLevel = level;
    ProjectFiles files(saved, writer, project_port, WorkDir(), ProgramPlaces{});  // no defaults
    files.Save(path);
  }

  // The entries of the archive at the end of `path`, in order.
  std::vector<OutputEntry> Entries(const std::string& path) const {
    // Must come before the archive is opened, because the output is written with the project's
    // signatures and not the standard ones.
    SetArchiveSignatures(ProjectSignatures);
    TZipReader reader;
    reader.SetZipName(path);
    reader.OpenArchive();
    std::vector<OutputEntry> entries;
    for (int i = 0; i < reader.EntryCount(); ++i) {
      const TZipHeaderInfo& entry = reader.Entry(i);
      // The method alone does not tell the form or the key length; those stand in the extra field,
      // which may be absent and is tested before it is read.
      const bool aes256 = entry.CompressionMethod == kAesMethod && entry.Aes &&
                          entry.Aes->vendor_version == 2 && entry.Aes->strength == kAesStrength256;
      entries.push_back({entry.StoredName(), entry.Encrypted(), aes256});
    }
    return entries;
  }
  std::vector<std::string> EntryNames(const std::string& path) const {
    std::vector<std::string> names;
    for (const OutputEntry& entry : Entries(path)) names.push_back(entry.name);
    return names;
  }

  // The entry `name` of the archive at the end of `path`, decrypted with
  // `password`; none when it cannot be extracted intact.
  std::optional<std::string> Extract(const std::string& path, const std::string& name,
                                     const std::string& password = "") const {
    SetArchiveSignatures(ProjectSignatures);
    TZipReader reader;
    reader.SetZipName(path);
    reader.Password = password;
    MemoryStream data;
    // Any result but one extracted entry becomes nullopt, so an empty string means an entry that
    // is there and empty, and a wrong password gives nullopt.
    if (reader.ExtractToStream(&data, name) != 1) return std::nullopt;
    return std::string(data.Text());
  }

  // The files in the working directory besides the support files.
  std::vector<std::string> LeftInWorkDir() const {
    std::vector<std::string> left;
    for (const auto& item : std::filesystem::directory_iterator(Path("work"))) {
      const std::string name = item.path().filename().string();
      // def.avi counts as a support file because a test may put a project's own animation there.
      // The listing does not go into subfolders, and its order is up to the file system.
      if (name != "[@@]header" && name != "default.avi" && name != "def.avi") left.push_back(name);
    }
    return left;
  }

  // The order of these members matters: compiler_ is built from the four above it, and WorkDir()
  // already needs dir_. Tests change model_ and port_ in place, and the compiler sees the change.
  TempDir dir_;
  ProjectModel model_;
  TZipWriter zip_;
  ScriptedPort port_;
  Compiler compiler_{model_, zip_, port_, WorkDir()};
};

}  // namespace quorvex::testing
