/*
 * Saves, opens and resets projects through ProjectFiles and checks the archive on disk, the
 * ProjectModel in memory and the unpacked files in the work directory. ScriptedPort plays the
 * front end: tests queue answers for its questions and file dialogs, and read back what was asked.
 * Most tests start from SaveFullProject, which fills the fixture's model and leaves the saved file
 * as the open project. A recurring rule is that a failed save or open changes neither the old file
 * nor the open project. Entries are read with the project signatures set, and TearDown puts the
 * standard ones back.
 */
#include "project/project_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>

#include "archive/signatures.h"
#include "archive/zip_errors.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "project/setting_keys.h"
#include "tests/support/file_bytes.h"
#include "tests/support/resign.h"
#include "tests/support/temp_dir.h"

namespace quorvex {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// Answers from a script and records what it was asked.
class ScriptedPort : public ProjectPort {
 public:
  // Used from the front, one for each question; a test fails if a question comes when none is
  // left.
  std::deque<MessageAnswer> answers;
  // An entry without a value is a cancelled dialog, and so is an empty queue.
  std::deque<std::optional<std::string>> chosen_files;
  std::vector<std::string> questions;
  std::vector<FileDialogOptions> dialogs;
  // Edits the front end holds unapplied, and whether applying them works.
  bool unapplied = false;
  bool applies = true;
  // Counts attempts, including those that are refused.
  int applied = 0;

  bool HoldsUnappliedEdits() override { return unapplied; }
  // Only a successful attempt clears unapplied, so after a refusal the port still reports edits
  // waiting.
  bool ApplyEdits() override {
    ++applied;
    if (applies) unapplied = false;
    return applies;
  }

  MessageAnswer Ask(MessageKind, std::string_view, std::string_view text, MessageButtons) override {
    questions.emplace_back(text);
    if (answers.empty()) ADD_FAILURE() << "unexpected question: " << text;
    // An unscripted question is answered with Cancel, the answer that keeps the project, so the
    // test can run on after the recorded failure. The check also avoids calling front() on an
    // empty queue.
    const MessageAnswer answer = answers.empty() ? MessageAnswer::kCancel : answers.front();
    if (!answers.empty()) answers.pop_front();
    return answer;
  }
  std::optional<std::string> ChooseSaveFile(const FileDialogOptions& options) override {
    return Choose(options);
  }
  std::optional<std::string> ChooseOpenFile(const FileDialogOptions& options) override {
    return Choose(options);
  }

 private:
  // Save and open dialogs share one queue and one record, so a test scripts them in the order in
  // which they appear.
  std::optional<std::string> Choose(const FileDialogOptions& options) {
    dialogs.push_back(options);
    if (chosen_files.empty()) return std::nullopt;
    std::optional<std::string> file = chosen_files.front();
    chosen_files.pop_front();
    return file;
  }
};

class ProjectFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // work/ holds the standard animation and licence that a project without its own falls back on;
    // bin/ receives the defaults file. No defaults file exists yet, so a test has to make one if
    // it needs it.
    std::filesystem::create_directories(dir_ / "work");
    std::filesystem::create_directories(dir_ / "bin");
    WriteText("work/default.avi", "default animation");
    WriteText("work/defaultlic", "default licence");
  }
  // The signature set lives outside the fixture, and Entries and PlaceOf change it. Without this,
  // a later test in the same process would start with the project set.
  void TearDown() override { SetArchiveSignatures(StandardSignatures); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  void WriteText(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string ReadText(const std::string& name) {
    const auto bytes = ReadFileBytes(dir_ / name);
    return {bytes.begin(), bytes.end()};
  }

  // Entries of a project file, in order, with their contents.
  std::vector<std::pair<std::string, std::string>> Entries(const std::string& path) {
    // Must come before OpenArchive: project files carry signatures of their own in place of the
    // standard ZIP ones.
    SetArchiveSignatures(ProjectSignatures);
    TZipReader reader;
    reader.SetZipName(path);
    reader.OpenArchive();
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < reader.EntryCount(); ++i) {
      const std::string name = reader.Entry(i).StoredName();
      MemoryStream stream;
      reader.ExtractToStream(&stream, name);
      entries.emplace_back(name, std::string(stream.Text()));
    }
    return entries;
  }

  // Where the entry `name` of the project file `path` lies.
  struct EntryPlace {
    size_t data = 0;  // its compressed data
    size_t data_size = 0;
    size_t central = 0;  // its central header
  };
  EntryPlace PlaceOf(const std::string& path, const std::string& name) {
    SetArchiveSignatures(ProjectSignatures);
    TZipReader reader;
    reader.SetZipName(path);
    reader.OpenArchive();
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    for (int i = 0; i < reader.EntryCount(); ++i) {
      const TZipHeaderInfo& entry = reader.Entry(i);
      if (entry.StoredName() != name) continue;
      const size_t local = static_cast<size_t>(entry.LocalHeaderOffset);
      // In a ZIP local header the name and extra field lengths are two-byte little-endian numbers
      // at offsets 26 and 28, and the fixed part is 30 bytes long. For "PrefsList", 9 bytes, with
      // no extra field, the data starts at local + 39. The lengths are read here because the extra
      // field in the central header may have another length.
      const size_t name_length = bytes[local + 26] | (bytes[local + 27] << 8);
      const size_t extra_length = bytes[local + 28] | (bytes[local + 29] << 8);
      return {local + 30 + name_length + extra_length, static_cast<size_t>(entry.CompressedSize),
              static_cast<size_t>(entry.CentralHeaderOffset)};
    }
    ADD_FAILURE() << "no entry " << name;
    return {};
  }

  // A project with every part filled in, saved to `name`.
  std::string SaveFullProject(const std::string& name) {
    model_.Fields = {.web_dir = "/srv/site",
                     .start_page = "/srv/site/index.htm",
                     .title = "My Site",
                     .output_file = "/tmp/out"};
    NewProjectDefaults(model_.PrefsList);
    // Set on top of the new-project defaults, so the saved settings hold both the usual flags and
    // a secret.
    model_.PrefsList.SetValue(kWebPassword, "site secret");
    model_.PagesForPasswords.Add("/srv/site/members.htm");
    model_.PagePasswords.Add("page secret");
    model_.LinksList.Add("Home|http://example.invalid");
    model_.IconData = std::vector<uint8_t>(80, 7);
    // def.avi in the work directory is the project's own animation, while default.avi beside it is
    // the standard one. Pointing PreviewFile at def.avi is what makes the animation part of the
    // saved file.
    WriteText("work/def.avi", "custom animation");
    model_.PreviewFile = PathOf("work/def.avi");
    WriteText("work/deflic", "my licence");
    model_.PrefsList.SetValue(kLicencePath, PathOf("work/deflic"));
    // Besides writing the file, this makes it the open project and clears ProjectModified, which
    // the tests rely on when they go on from here.
    files_.Save(PathOf(name));
    return PathOf(name);
  }

  // The defaults file lies beside the program, as in a build tree.
  ProgramPlaces Places() const {
    // With both defaults paths the same, the file that Save As Default writes is also the shipped
    // one. The installed layout, where they differ, has a test of its own.
    return {.defaults = PathOf("bin/quorvex.def"),
            .shipped_defaults = PathOf("bin/quorvex.def"),
            .save_directory = PathOf("bin") + "/"};
  }

  TempDir dir_;
  ProjectModel model_;
  TZipWriter zip_;
  ScriptedPort port_;
  // Declared last because its initialiser uses the members above: dir_ must exist for the paths,
  // and the model, the writer and the port are shared with the tests, which change them between
  // calls.
  ProjectFiles files_{model_, zip_, port_, (dir_ / "work").string() + "/", Places()};
};

TEST_F(ProjectFilesTest, SaveWritesTheEntriesInOrderOwnerOnly) {
  const std::string path = SaveFullProject("p.qvx");
  const auto entries = Entries(path);
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.first);
  // The unpacked files come first, then the settings and lists. The indexes below depend on this
  // order: 0 is the animation, 1 the licence, 2 the settings and 4 the page passwords.
  EXPECT_EQ(names, (std::vector<std::string>{"def.avi", "deflic", "PrefsList", "Icon",
                                             "PagePasswords", "PagesForPasswords", "LinksList"}));
  EXPECT_EQ(entries[0].second, "custom animation");
  EXPECT_EQ(entries[1].second, "my licence");
  // The title was set in Fields only; the save carries it into the settings list.
  EXPECT_NE(entries[2].second.find("Title=My Site\r\n"), std::string::npos);
  EXPECT_EQ(entries[4].second, "page secret\r\n");
  EXPECT_EQ(StatPath(path)->mode, 0600u) << "the file holds passwords";
  EXPECT_EQ(model_.ProjectFileName, path);
  EXPECT_FALSE(model_.ProjectModified);
}

// A project file or defaults file that others could read (made so by hand,
// or by a copy) is the owner's alone again once it is written: it holds
// passwords.
TEST_F(ProjectFilesTest, EveryWriteLeavesTheFileTheOwnersAlone) {
  const std::string project = SaveFullProject("p.qvx");
  // SaveAsDefault is called while preferences are being edited, as it takes values from working
  // lists such as SetupWork. DiscardPreferences then ends the edit without changing the project.
  model_.BeginPreferences();
  files_.SaveAsDefault(PreferenceValues::FromSettings(model_.PrefsList));
  model_.DiscardPreferences();
  const std::string defaults = files_.DefaultsFile();
  const struct {
    const char* what;
    std::string path;
    std::function<void()> write;
  } cases[] = {
      {"save", project, [&] { files_.Save(project); }},
      {"save as default", defaults,
       [&] {
         model_.BeginPreferences();
         files_.SaveAsDefault(PreferenceValues::FromSettings(model_.PrefsList));
         model_.DiscardPreferences();
       }},
  };
  for (const auto& c : cases) {
    // The mode is set afresh in every round, because each write leaves 0600 behind. The trace
    // shows it in decimal, so 0644 appears as 420.
    for (const mode_t before : {0644u, 0640u, 0666u, 0604u}) {
      SCOPED_TRACE(std::string(c.what) + " over " + std::to_string(before));
      // The cast works because the values of std::filesystem::perms are the POSIX mode bits.
      std::filesystem::permissions(c.path, static_cast<std::filesystem::perms>(before));
      c.write();
      EXPECT_EQ(StatPath(c.path)->mode, 0600u);
    }
  }
}

TEST_F(ProjectFilesTest, OpenThenSaveKeepsEverything) {
  const std::string path = SaveFullProject("p.qvx");
  const auto before = Entries(path);
  ProjectModel other;
  // A second model with the same work directory: everything it holds after Open must have come
  // from the file. The animation is unpacked there again, so PreviewFile names the same path as
  // before.
  ProjectFiles reopen(other, zip_, port_, PathOf("work") + "/", Places());
  reopen.Open(path);
  EXPECT_EQ(other.Fields.title, "My Site");
  EXPECT_EQ(other.PreviewFile, PathOf("work/def.avi"));
  EXPECT_EQ(other.CompileDateLbl, "Unknown");
  reopen.Save(path);
  // Compares names, order and contents, so an entry that was lost, added or moved by the round
  // trip would show.
  EXPECT_EQ(Entries(path), before);
}

TEST_F(ProjectFilesTest, DroppedAnimationIsDeletedFromTheFile) {
  const std::string path = SaveFullProject("p.qvx");
  // Going back to the standard animation must both drop the def.avi entry, leaving deflic first,
  // and delete the unpacked copy from the work directory.
  model_.PreviewFile = PathOf("work/default.avi");
  files_.Save(path);
  const auto entries = Entries(path);
  EXPECT_EQ(entries.front().first, "deflic");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "work/def.avi"));
}

TEST_F(ProjectFilesTest, StoredLicencePathIsReplacedOnOpen) {
  const std::string path = SaveFullProject("p.qvx");
  // A saved path can name the work directory of an earlier run. Open has to replace it with the
  // path of the copy it unpacks now, or the project would point at a file that may be long gone.
  model_.PrefsList.SetValue(kLicencePath, "/tmp/another-run/deflic");
  files_.Save(path);
  files_.Open(path);
  EXPECT_EQ(model_.PrefsList.Value(kLicencePath), PathOf("work/deflic"));
  EXPECT_EQ(ReadText("work/deflic"), "my licence");
}

TEST_F(ProjectFilesTest, SaveAsLeavesTheOldFileUntouched) {
  const std::string old_path = SaveFullProject("old.qvx");
  const auto old_bytes = ReadFileBytes(old_path);
  model_.Fields.title = "Changed";
  // The answer for the one dialog that SaveAs shows. The new file then becomes the open project,
  // while the old one must keep every byte.
  port_.chosen_files = {PathOf("new.qvx")};
  files_.SaveAs();
  EXPECT_EQ(ReadFileBytes(old_path), old_bytes);
  EXPECT_EQ(model_.ProjectFileName, PathOf("new.qvx"));
  EXPECT_EQ(model_.PrefsList.Value(kTitle), "Changed");
}

TEST_F(ProjectFilesTest, SaveButtonOnAnUntitledProjectAsksWhere) {
  model_.ProjectModified = true;
  // Nothing is queued in chosen_files, so the port returns no name.
  files_.SaveButton();  // the dialog is cancelled
  ASSERT_EQ(port_.dialogs.size(), 1u);
  EXPECT_EQ(port_.dialogs[0].title, "Save Project As...");
  EXPECT_EQ(port_.dialogs[0].file_name, "Untitled");
  EXPECT_EQ(port_.dialogs[0].initial_directory, PathOf("bin") + "/");
  EXPECT_EQ(port_.dialogs[0].default_extension, "qvx");
  EXPECT_TRUE(model_.ProjectModified) << "nothing was saved";
}

TEST_F(ProjectFilesTest, CancelAtTheQuestionKeepsTheProject) {
  const std::string other = SaveFullProject("other.qvx");
  model_.Fields.title = "Unsaved edit";
  model_.ProjectModified = true;
  port_.chosen_files = {other};
  port_.answers = {MessageAnswer::kCancel};
  files_.OpenButton();
  ASSERT_EQ(port_.questions.size(), 1u);
  EXPECT_EQ(port_.questions[0],
            other + "\r\nhas changed and not been saved, Do you wish to save it now ?");
  EXPECT_EQ(model_.Fields.title, "Unsaved edit");
  EXPECT_TRUE(model_.ProjectModified);
}

TEST_F(ProjectFilesTest, YesAtTheQuestionSavesFirst) {
  const std::string path = SaveFullProject("p.qvx");
  model_.Fields.title = "Edited";
  model_.ProjectModified = true;
  port_.answers = {MessageAnswer::kYes};
  // The project already has a name, so Yes saves to it without a dialog. The file is read back
  // through a separate model because New has emptied this one.
  files_.New();
  ProjectModel check;
  ProjectFiles reader(check, zip_, port_, PathOf("work") + "/", Places());
  reader.Open(path);
  EXPECT_EQ(check.Fields.title, "Edited");
}

// What the unsaved-changes question lets Open and New do: a cancelled Save
// As after Yes, or edits of the front end that refuse to be applied, keep
// the project with its changes as Cancel does.
TEST_F(ProjectFilesTest, TheQuestionGoesOnOnlyWhenTheChangesAreSettled) {
  const std::string other = SaveFullProject("other.qvx");
  // `modified` and `unapplied` each suffice to raise the question. `applied` counts the attempts
  // to apply edits: only Yes with edits waiting makes one, and a refusal, `applies` false, stops
  // before any Save As dialog.
  const struct {
    const char* name;
    bool modified;
    bool unapplied;
    bool applies;
    MessageAnswer answer;
    std::optional<std::string> save_as;  // the Save As dialog's answer, for Untitled
    bool goes_on;
    int applied;
  } cases[] = {
      {"Yes, Save As cancelled", true, false, true, MessageAnswer::kYes, std::nullopt, false, 0},
      {"Yes, saved as", true, false, true, MessageAnswer::kYes, PathOf("saved.qvx"), true, 0},
      {"unapplied edits only, No", false, true, true, MessageAnswer::kNo, std::nullopt, true, 0},
      {"unapplied edits, Yes", false, true, true, MessageAnswer::kYes, PathOf("saved.qvx"), true,
       1},
      {"unapplied edits refused, Yes", false, true, false, MessageAnswer::kYes, std::nullopt, false,
       1},
      {"unapplied edits, Cancel", false, true, true, MessageAnswer::kCancel, std::nullopt, false,
       0},
  };
  for (const auto& c : cases) {
    for (const bool open : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (open ? ", Open" : ", New"));
      // The flag is cleared and the port replaced before this New, so that it asks nothing and
      // leaves no record behind. It also makes the project Untitled, which is why a later Yes
      // leads to a Save As dialog.
      model_.ProjectModified = false;
      port_ = ScriptedPort();
      files_.New();
      model_.Fields.title = "Unsaved edit";
      model_.ProjectModified = c.modified;
      port_.unapplied = c.unapplied;
      port_.applies = c.applies;
      port_.answers = {c.answer};
      // A case whose edits are refused never reaches the dialog, so nothing is scripted for it. A
      // save_as without a value is queued as a cancelled dialog.
      if (c.answer == MessageAnswer::kYes && c.applies) port_.chosen_files = {c.save_as};
      if (open) {
        files_.Open(other);
      } else {
        files_.New();
      }
      EXPECT_EQ(port_.questions.size(), 1u);
      EXPECT_EQ(port_.applied, c.applied);
      // The title tells whether the project was replaced: New empties it and Open brings "My
      // Site", so "Unsaved edit" remains only if the project was kept.
      EXPECT_EQ(model_.Fields.title != "Unsaved edit", c.goes_on);
      // The saved file must hold the edit, which shows that the save came before the project was
      // replaced.
      if (c.save_as && c.goes_on) {
        ProjectModel check;
        ProjectFiles reader(check, zip_, port_, PathOf("work") + "/", Places());
        reader.Open(*c.save_as);
        EXPECT_EQ(check.Fields.title, "Unsaved edit");
      }
    }
  }
}

TEST_F(ProjectFilesTest, NewWithoutDefaultsHoldsTheNineFlags) {
  SaveFullProject("p.qvx");
  // No defaults file exists in bin/, so the settings come from the program itself. The full
  // project saved before shows that its passwords, links and animation do not carry over.
  files_.New();
  EXPECT_EQ(model_.PrefsList.Text(),
            "AllowFind=1\r\nAllowSearch=1\r\nAllowPrint=1\r\nAllowHome=1\r\nAllowMenu=1\r\n"
            "Maximize=1\r\nAllowMail=1\r\nAllowSource=1\r\nAllowFavorites=1\r\n");
  EXPECT_EQ(model_.ProjectFileName, "Untitled");
  EXPECT_EQ(model_.CompileDateLbl, "Unknown");
  EXPECT_TRUE(model_.PagesForPasswords.Empty());
  EXPECT_EQ(model_.PreviewFile, PathOf("work/default.avi"));
  // Days is not among the nine stored lines; 30 is the value PreferenceValues takes when the key
  // is missing.
  EXPECT_EQ(PreferenceValues::FromSettings(model_.PrefsList).Days, 30);
}

TEST_F(ProjectFilesTest, SaveAsDefaultThenNewLoadsTheDefaults) {
  SaveFullProject("p.qvx");
  model_.BeginPreferences();
  // Put into the working list only, so its presence in the defaults file shows that SaveAsDefault
  // reads the edit in progress.
  model_.SetupWork.SetValue("UserDetails", "1");
  PreferenceValues controls = PreferenceValues::FromSettings(model_.PrefsList);
  controls.AllowPrint = false;
  // Lets the project's own animation into the defaults, where it appears as the def.avi entry.
  controls.CustomAVI = true;
  const ProjectFields fields = model_.Fields;
  // With empty fields, the comparison after the save would hold even if they had been wiped.
  ASSERT_NE(fields, ProjectFields{});
  files_.SaveAsDefault(controls);
  EXPECT_EQ(model_.Fields, fields) << "the project's own fields are no defaults: they stay";
  EXPECT_FALSE(model_.ProjectModified);
  EXPECT_EQ(StatPath(files_.DefaultsFile())->mode, 0600u);
  EXPECT_EQ(files_.DefaultsFile(), PathOf("bin/quorvex.def"));

  std::vector<std::string> names;
  std::string prefs;
  for (const auto& [name, data] : Entries(files_.DefaultsFile())) {
    names.push_back(name);
    if (name == "PrefsList") prefs = data;
  }
  // The licence and both password lists are left out, and the loop below checks that the site
  // password, the licence path and the project's own fields are not left in the settings either.
  EXPECT_EQ(names, (std::vector<std::string>{"def.avi", "PrefsList", "Icon", "LinksList"}));
  for (const char* key : {"WebDir=", "Title=", "WebPassword", "LicencePath", "EncryptWholeSite"}) {
    EXPECT_EQ(prefs.find(key), std::string::npos) << key;
  }
  EXPECT_TRUE(prefs.starts_with("UserDetails=1\r\nInstallFile=0\r\n")) << prefs;
  model_.DiscardPreferences();

  files_.New();
  EXPECT_TRUE(port_.questions.empty()) << "no second question";
  EXPECT_EQ(model_.ProjectFileName, "Untitled");
  EXPECT_EQ(model_.PrefsList.Value(kAllowPrint), "0");
  EXPECT_EQ(model_.LinksList.Text(), "Home|http://example.invalid\r\n");
  EXPECT_EQ(model_.IconData, std::vector<uint8_t>(80, 7));
  // The animation came from the defaults file and was unpacked into the work directory for the new
  // project.
  EXPECT_EQ(model_.PreviewFile, PathOf("work/def.avi"));
  EXPECT_TRUE(model_.PagePasswords.Empty());
  EXPECT_FALSE(model_.ProjectModified);
}

// The entry at which a save is made to fail; the file on disk must then be the
// old one, whole.
void FailAt(TZipWriter& zip, const std::string& failing) {
  // The hook runs as the writer starts an entry, so entries before the failing one have already
  // been written. `failing` is captured by value because the hook outlives this call.
  zip.OnStartZip = [failing](TZipWriter&, const std::string& name, TZipHeaderInfo&, bool&) {
    if (name == failing) throw std::runtime_error("failed at " + name);
  };
}

TEST_F(ProjectFilesTest, ASaveThatFailsAtAnyEntryLeavesTheWholeOldFile) {
  for (const char* failing : {"def.avi", "deflic", "PrefsList", "Icon", "PagePasswords",
                              "PagesForPasswords", "LinksList"}) {
    SCOPED_TRACE(failing);
    const std::string path = SaveFullProject("p.qvx");
    const auto before = ReadFileBytes(path);
    // Every part that could show a partial save is changed first; with unchanged contents, a
    // half-written new file would be harder to tell from the old one.
    model_.Fields.title = "Changed";
    model_.PagesForPasswords.Add("/srv/site/new.htm");
    model_.PagePasswords.Add("new secret");
    model_.ProjectModified = true;
    FailAt(zip_, failing);
    EXPECT_THROW(files_.Save(path), std::runtime_error);
    // The hook must go before the next round, whose SaveFullProject would otherwise fail at the
    // same entry.
    zip_.OnStartZip = nullptr;
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_TRUE(model_.ProjectModified);
    std::vector<std::string> left;
    for (const auto& item : std::filesystem::directory_iterator(dir_.Path())) {
      left.push_back(item.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    // Nothing but the fixture's directories and the old file may be left, so the unfinished new
    // file has to be gone too.
    EXPECT_EQ(left, (std::vector<std::string>{"bin", "p.qvx", "work"}));
    std::filesystem::remove(path);
    // SaveFullProject adds to the page and link lists, so without Clear they would grow from round
    // to round.
    model_.Clear();
  }
}

TEST_F(ProjectFilesTest, ASaveAsDefaultThatFailsLeavesTheWholeOldDefaults) {
  SaveFullProject("p.qvx");
  model_.BeginPreferences();
  PreferenceValues controls = PreferenceValues::FromSettings(model_.PrefsList);
  controls.CustomAVI = true;
  files_.SaveAsDefault(controls);
  const auto before = ReadFileBytes(files_.DefaultsFile());
  // The settings and links now differ from those in the defaults file, so a save that got through
  // in part would change its bytes.
  controls.AllowPrint = !controls.AllowPrint;
  model_.LinksWork.Add("Other|http://other.invalid");
  for (const char* failing : {"def.avi", "Icon", "LinksList"}) {
    SCOPED_TRACE(failing);
    FailAt(zip_, failing);
    EXPECT_THROW(files_.SaveAsDefault(controls), std::runtime_error);
    EXPECT_EQ(ReadFileBytes(files_.DefaultsFile()), before);
    // quorvex.def is the one file allowed in bin/; a leftover of the failed write would make two.
    // The hook is simply replaced in each round, as no save has to succeed in between.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "bin"), {}), 1);
  }
  zip_.OnStartZip = nullptr;
  model_.DiscardPreferences();
}

// As installed: the program's shipped defaults in share/quorvex/ and the
// user's own in a configuration directory that does not exist yet.
TEST_F(ProjectFilesTest, SaveAsDefaultWritesTheUsersOwnFileWhichThenReplacesTheShippedOne) {
  const std::string shipped = PathOf("share/quorvex/quorvex.def");
  const std::string own = PathOf("config/quorvex/quorvex.def");
  std::filesystem::create_directories(dir_ / "share/quorvex");
  auto save_as_default = [&](ProjectFiles& files, ProjectModel& model, bool allow_print) {
    model.BeginPreferences();
    PreferenceValues controls = PreferenceValues::FromSettings(model.PrefsList);
    controls.AllowPrint = allow_print;
    files.SaveAsDefault(controls);
    model.DiscardPreferences();
  };
  {
    ProjectModel maker_model;
    // Plays the build that makes the shipped file: both defaults paths are the same here, so
    // SaveAsDefault writes it. AllowPrint is turned off so that the file can be told from the
    // built-in settings, where it is 1.
    ProjectFiles maker(maker_model, zip_, port_, PathOf("work") + "/",
                       {.defaults = shipped, .shipped_defaults = shipped, .save_directory = ""});
    maker.New();
    save_as_default(maker, maker_model, false);
  }
  const std::vector<uint8_t> shipped_bytes = ReadFileBytes(shipped);

  ProjectFiles installed(model_, zip_, port_, PathOf("work") + "/",
                         {.defaults = own, .shipped_defaults = shipped, .save_directory = ""});
  // The user's own file does not exist yet, so the shipped one is in use.
  EXPECT_EQ(installed.DefaultsFile(), shipped);
  installed.New();
  EXPECT_EQ(model_.PrefsList.Value(kAllowPrint), "0") << "new projects start from the shipped";

  // Writes to the user's own path, creating the missing config/quorvex/ on the way. With
  // AllowPrint on, this file gives the opposite answer to the shipped one.
  save_as_default(installed, model_, true);
  EXPECT_EQ(StatPath(own)->mode, 0600u);
  EXPECT_EQ(ReadFileBytes(shipped), shipped_bytes) << "the shipped defaults stay as they were";
  // Once the user's own file exists it takes precedence, with no change to the ProjectFiles
  // object.
  EXPECT_EQ(installed.DefaultsFile(), own);
  installed.New();
  EXPECT_EQ(model_.PrefsList.Value(kAllowPrint), "1") << "new projects start from the user's";

  installed.SaveAs();  // the dialog is cancelled
  ASSERT_EQ(port_.dialogs.size(), 1u);
  EXPECT_EQ(port_.dialogs[0].initial_directory, "") << "not the programs' directory";
}

TEST_F(ProjectFilesTest, SaveAsDefaultNamesADirectoryItCannotCreate) {
  // A plain file in the place of a parent directory makes creation fail whatever rights the user
  // has.
  WriteText("config", "a file where the directory should be");
  ProjectFiles files(model_, zip_, port_, PathOf("work") + "/",
                     {.defaults = PathOf("config/quorvex/quorvex.def"),
                      .shipped_defaults = PathOf("bin/quorvex.def"),
                      .save_directory = ""});
  files.New();
  model_.BeginPreferences();
  try {
    files.SaveAsDefault(PreferenceValues::FromSettings(model_.PrefsList));
    ADD_FAILURE() << "the defaults were saved";
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find(PathOf("config")), std::string::npos) << error.what();
  }
}

TEST_F(ProjectFilesTest, InstallerKeysSurviveThePreferencesAndASave) {
  // Stored as "SetUp..." here and looked up as "Setup..." below, so the value has to be found
  // despite the difference in case.
  model_.PrefsList.SetValue("SetUpSeperateData", "1");
  model_.PrefsList.SetValue("InstPasswordStr", "installer secret");
  model_.PrefsList.SetValue("ProgramDir", "/opt/site");
  model_.BeginPreferences();
  model_.CommitPreferences(PreferenceValues::FromSettings(model_.PrefsList));
  // The project is Untitled, so SaveButton asks for a name and gets this one.
  port_.chosen_files = {PathOf("i.qvx")};
  files_.SaveButton();
  files_.Open(PathOf("i.qvx"));
  EXPECT_EQ(model_.PrefsList.Value("SetupSeperateData"), "1");
  EXPECT_EQ(model_.PrefsList.Value("InstPasswordStr"), "installer secret");
  EXPECT_EQ(model_.PrefsList.Value("ProgramDir"), "/opt/site");
}

TEST_F(ProjectFilesTest, FileThatIsNoProjectLeavesTheOpenProjectAlone) {
  const std::string path = SaveFullProject("p.qvx");
  WriteText("notes.qvx", "not an archive at all");
  // A full copy, so that comparing it after the failed open covers the whole model and not just a
  // few fields.
  const ProjectModel before = model_;
  EXPECT_THROW(files_.Open(PathOf("notes.qvx")), EIncompleteZip);
  EXPECT_EQ(model_, before);
  EXPECT_EQ(model_.ProjectFileName, path);
  EXPECT_EQ(ReadText("work/def.avi"), "custom animation");
}

TEST_F(ProjectFilesTest, DamagedEntryIsRefusedAndLeavesTheOpenProjectAlone) {
  // Each damage is done to a fresh copy of a full project file.
  using Damage = std::function<void(std::vector<uint8_t>&, const EntryPlace&)>;
  // Changes one bit in the middle of the compressed data, for instance 0x41 to 0x61. No size or
  // header changes, so only reading the entry back can reveal it.
  const Damage flip_a_byte = [](std::vector<uint8_t>& bytes, const EntryPlace& place) {
    bytes[place.data + place.data_size / 2] ^= 0x20;
  };
  // The uncompressed size in the central header, plus `more`.
  const auto grow_size = [](uint32_t more) -> Damage {
    return [more](std::vector<uint8_t>& bytes, const EntryPlace& place) {
      // The uncompressed size is a four-byte little-endian number at offset 24 of a ZIP central
      // header. It is put together byte by byte, raised, and written back the same way, so the
      // result does not depend on the machine's byte order.
      const size_t at = place.central + 24;
      uint32_t size = 0;
      for (int i = 0; i < 4; ++i) size |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
      size += more;
      for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(size >> (8 * i));
    };
  };
  struct Case {
    std::string entry;
    Damage damage;
    std::string what;
  };
  std::vector<Case> cases;
  for (const char* entry : {"PrefsList", "Icon", "PagePasswords", "PagesForPasswords", "LinksList",
                            "def.avi", "deflic"}) {
    cases.push_back({entry, flip_a_byte, "does not read back (CRC error)"});
  }
  cases.push_back({"PrefsList", grow_size(1), "does not read back (wrong size)"});
  cases.push_back({"deflic", grow_size(1), "does not read back (wrong size)"});
  // The icon has 80 bytes, and 80 + 67108864 = 67108944: its claimed size is over the limit by
  // just those 80. The entry is refused for its size and not for its contents.
  cases.push_back({"Icon", grow_size(kMaxListEntryBytes), "is too large (67108944 bytes)"});

  const std::string original = SaveFullProject("original.qvx");
  // Saved after the original, so p.qvx is the open project that a refused file must leave in
  // place.
  const std::string open_path = SaveFullProject("p.qvx");
  model_.Fields.title = "Unsaved edit";
  const ProjectModel before = model_;
  const std::string damaged = PathOf("damaged.qvx");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry + " " + c.what);
    std::vector<uint8_t> bytes = ReadFileBytes(original);
    // The place is looked up in the undamaged file and holds for the copy as well, since both have
    // the same bytes until the damage is done.
    c.damage(bytes, PlaceOf(original, c.entry));
    WriteFileBytes(damaged, bytes);
    try {
      files_.Open(damaged);
      ADD_FAILURE() << "the damaged file opened";
    } catch (const DamagedProjectError& error) {
      EXPECT_EQ(
          std::string(error.what()),
          "The project file " + damaged + " is damaged: its entry \"" + c.entry + "\" " + c.what);
    }
    EXPECT_EQ(model_, before);
    EXPECT_EQ(model_.ProjectFileName, open_path);
    // The damaged file has a def.avi and a deflic of its own, so these checks show that a refused
    // open does not disturb the files unpacked for the open project.
    EXPECT_EQ(ReadText("work/def.avi"), "custom animation");
    EXPECT_EQ(ReadText("work/deflic"), "my licence");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "work/opening.tmp"));
  }
}

TEST_F(ProjectFilesTest, DefaultsThatCannotBeReadLeaveTheOpenProjectAsItWas) {
  const std::string defaults = PathOf("bin/quorvex.def");
  std::vector<uint8_t> damaged = ReadFileBytes(SaveFullProject("full.qvx"));
  const EntryPlace prefs = PlaceOf(PathOf("full.qvx"), "PrefsList");
  // One changed bit in the compressed settings, which the CRC check reports.
  damaged[prefs.data + prefs.data_size / 2] ^= 0x20;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string message;
  };
  const std::string no_archive = "not an archive";
  const Case cases[] = {
      {"no archive",
       {no_archive.begin(), no_archive.end()},
       "Cannot read the defaults file " + defaults + ": Incomplete Zip File"},
      {"damaged", damaged,
       "The defaults file " + defaults +
           " is damaged: its entry \"PrefsList\" does not read back (CRC error)"},
  };
  const std::string path = SaveFullProject("p.qvx");
  // Entry times follow the clock, so the entries are compared, not the bytes.
  const auto saved = Entries(path);
  model_.ProjectModified = true;
  const ProjectModel before = model_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(defaults, c.bytes);
    // Two ways into a new project, both of which load the defaults: New, and Open of a path that
    // does not exist.
    for (const auto& start : std::vector<std::function<void()>>{
             [&] { files_.New(); }, [&] { files_.Open(PathOf("missing.qvx")); }}) {
      // The project is marked as modified, so the question comes first; No goes on without saving
      // and reaches the defaults file.
      port_.answers = {MessageAnswer::kNo};
      try {
        start();
        ADD_FAILURE() << "a new project started";
      } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()), c.message);
      }
      EXPECT_EQ(model_, before);
      EXPECT_EQ(ReadText("work/def.avi"), "custom animation");
      files_.Save(model_.ProjectFileName);
      EXPECT_EQ(Entries(path), saved) << "the next Save writes the project as it was";
      // The Save cleared the flag; the next round has to start from a modified project again.
      model_.ProjectModified = true;
    }
  }
}

TEST_F(ProjectFilesTest, MissingEntriesOpenEmpty) {
  const std::string path = SaveFullProject("p.qvx");
  // No archive name is given, so the entries are removed from the file the writer was left with by
  // SaveFullProject.
  zip_.FilesList = {"LinksList", "PagePasswords", "PagesForPasswords", "deflic"};
  zip_.RemoveEntries();
  // Empties the model first, so what it holds after Open can come only from the file.
  files_.New();
  files_.Open(path);
  EXPECT_EQ(model_.Fields.title, "My Site");
  EXPECT_TRUE(model_.LinksList.Empty());
  EXPECT_TRUE(model_.PagesForPasswords.Empty());
  EXPECT_EQ(model_.PreviewFile, PathOf("work/def.avi"));
  // Without a deflic entry the licence falls back on the standard one, though the settings were
  // saved with a licence path.
  EXPECT_EQ(model_.PrefsList.Value(kLicencePath), PathOf("work/defaultlic"));
}

TEST_F(ProjectFilesTest, MissingPathOpensAsANewProject) {
  SaveFullProject("p.qvx");
  // A path with no file raises no error: the result is the same as New, Untitled and unmodified.
  files_.Open(PathOf("gone.qvx"));
  EXPECT_EQ(model_.ProjectFileName, "Untitled");
  EXPECT_EQ(model_.Fields, ProjectFields{});
  EXPECT_FALSE(model_.ProjectModified);
}

TEST_F(ProjectFilesTest, SaveThroughALinkedProjectFile) {
  std::filesystem::create_directories(dir_ / "real");
  const std::string target = SaveFullProject("real/p.qvx");
  // The link text is relative to the directory the link lies in.
  std::filesystem::create_symlink("real/p.qvx", dir_ / "p.qvx");
  const std::string link = PathOf("p.qvx");
  files_.Open(link);
  model_.Fields.title = "Saved through the link";
  files_.Save(link);

  EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link survives";
  EXPECT_EQ(std::filesystem::read_symlink(link), "real/p.qvx");
  ProjectModel check;
  ProjectFiles reader(check, zip_, port_, PathOf("work") + "/", Places());
  // Read by its real path, to show that the save went through the link to the file behind it.
  reader.Open(target);
  EXPECT_EQ(check.Fields.title, "Saved through the link");
  EXPECT_EQ(check.PagePasswords.Text(), "page secret\r\n");
  EXPECT_EQ(StatPath(target)->mode, 0600u);
}

TEST_F(ProjectFilesTest, PythonReadsAProjectFileResignedToTheStandardSet) {
  const std::string path = SaveFullProject("p.qvx");
  SetArchiveSignatures(ProjectSignatures);
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  // Turns the signatures in the copy into the standard ones, as Python's zipfile knows no others.
  // The macro stops the test if an ASSERT inside Resign fails, which by itself would only return
  // from Resign.
  ASSERT_NO_FATAL_FAILURE(testing::Resign(bytes, StandardSignatures));
  WriteFileBytes(dir_ / "p.zip", bytes);
  // The stream is a temporary and closes at the end of this statement, so the script is complete
  // on disk before Python runs it.
  std::ofstream(dir_ / "check.py")
      << "import sys, zipfile\n"
         "z = zipfile.ZipFile(sys.argv[1])\n"
         "assert z.testzip() is None\n"
         "assert z.namelist() == ['def.avi', 'deflic', 'PrefsList', 'Icon', 'PagePasswords',"
         " 'PagesForPasswords', 'LinksList'], z.namelist()\n"
         "assert z.read('def.avi') == b'custom animation'\n"
         "assert z.read('PagesForPasswords') == b'/srv/site/members.htm\\r\\n'\n"
         "assert b'Title=My Site\\r\\n' in z.read('PrefsList')\n"
         "assert z.read('Icon') == bytes([7] * 80)\n";
  const std::string command =
      "python3 '" + PathOf("check.py") + "' '" + PathOf("p.zip") + "' >/dev/null 2>&1";
  // A failed assert in the script ends Python with a non-zero status, and so does a missing
  // python3, which makes it a requirement of this test.
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
}  // namespace quorvex
