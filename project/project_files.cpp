/*
 * Moves a project between its archive file and the model, with the animation and licence kept as
 * plain files in the working directory. Opening has two halves: Load reads and checks everything
 * into a Loaded object, then ShowOpened and Install change the window, the working directory and
 * the model. A new project goes through the same halves with the defaults file as its source, then
 * gives up that file's name. Saving gathers the entries in memory and passes them to the writer in
 * one call. The methods share one archive object, so each sets its name and signatures before
 * using it.
 */
#include "project/project_files.h"

#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "archive/ascii.h"
#include "archive/signatures.h"
#include "archive/zip_errors.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "project/project_file_kind.h"
#include "project/setting_keys.h"

namespace quorvex {
namespace {

constexpr const char* kProjectFilter =
    "Project File           (*.qvx)|*.qvx|All Files                   (*.*)|*.*";
constexpr const char* kUnknownDate = "Unknown";

std::string ReadWholeFile(const std::string& path) {
  FileStream file(path, FileStream::Mode::kRead);
  std::string bytes(static_cast<size_t>(file.Size()), '\0');
  if (!bytes.empty() && file.Read(bytes.data(), bytes.size()) != bytes.size()) {
    throw FileError("Cannot read " + path + ": the file changed while it was read");
  }
  return bytes;
}

// Where Open puts the animation and licence of the file it opens until the
// open project's own are gone, in the working directory.
constexpr const char* kStagingDirectory = "opening.tmp";

// Removes a directory of this run's own, with what it holds, when it goes.
class ScopedDirectory {
 public:
  // Clears what an interrupted run may have left under this path, so that files found here later
  // come from the current load.
  explicit ScopedDirectory(std::string path) : path_(std::move(path)) { Remove(); }
  ScopedDirectory(const ScopedDirectory&) = delete;
  ScopedDirectory& operator=(const ScopedDirectory&) = delete;
  ~ScopedDirectory() { Remove(); }

  const std::string& Path() const { return path_; }

 private:
  // The error_code overload reports a failed removal instead of throwing, which matters because
  // the destructor calls this too.
  void Remove() const {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  std::string path_;
};

// Why an entry that the directory lists did not extract.
std::string UnreadableReason(const TZipHeaderInfo& entry) {
  // Works from the directory entry alone: a CRC error is what remains when neither encryption nor
  // the compression method explains the failure.
  if (entry.Encrypted()) return "does not read back (it is encrypted)";
  if (entry.CompressionMethod != zip_format::kMethodStored &&
      entry.CompressionMethod != zip_format::kMethodDeflated) {
    return "does not read back (unknown compression method)";
  }
  return "does not read back (CRC error)";
}

}  // namespace

// A file's lists and icon, read whole, and its animation and licence extracted
// into a staging directory that goes with it: all that an open installs.
struct ProjectFiles::Loaded {
  explicit Loaded(std::string staging_directory) : staging(std::move(staging_directory)) {}

  std::string prefs;
  std::string page_passwords;
  std::string pages_for_passwords;
  std::string links;
  std::string icon;
  ScopedDirectory staging;
};

ProjectFiles::ProjectFiles(ProjectModel& model, TZipWriter& zip, ProjectPort& port,
                           std::string work_dir, ProgramPlaces places)
    : model_(model),
      zip_(zip),
      port_(port),
      work_dir_(std::move(work_dir)),
      places_(std::move(places)) {}

// Looks at the disk on each call, so the first successful SaveAsDefault changes what the next new
// project starts from.
std::string ProjectFiles::DefaultsFile() const {
  return FileExists(places_.defaults) ? places_.defaults : places_.shipped_defaults;
}

bool ProjectFiles::SettleUnsavedChanges() {
  const bool unapplied = port_.HoldsUnappliedEdits();
  if (!model_.ProjectModified && !unapplied) return true;
  const std::string text =
      model_.ProjectFileName + "\r\nhas changed and not been saved, Do you wish to save it now ?";
  switch (port_.Ask(MessageKind::kWarning, "Warning", text, MessageButtons::kYesNoCancel)) {
    case MessageAnswer::kYes:
      // Edits the pages refuse to apply, and a Save As cancelled, keep the
      // project open with its changes.
      if (unapplied && !port_.ApplyEdits()) return false;
      // False here means a cancelled Save As; a failed write throws instead. Either way the caller
      // does not go on to replace the unsaved project.
      return SaveButton();
    case MessageAnswer::kNo:
      // The changes are not discarded at this point. They go when the caller replaces the project,
      // so a load that fails after this answer still leaves them in the model.
      return true;
    default:
      return false;
  }
}

// Takes the file's name from `zip_`, so it has to be called while the faulty archive is still the
// current one.
DamagedProjectError ProjectFiles::Damaged(const char* entry, std::string_view what) const {
  const bool defaults =
      zip_.ZipName() == places_.defaults || zip_.ZipName() == places_.shipped_defaults;
  const char* kind = defaults ? "defaults file" : "project file";
  return DamagedProjectError("The " + std::string(kind) + " " + zip_.ZipName() +
                             " is damaged: its entry \"" + entry + "\" " + std::string(what));
}

// Goes through the whole directory instead of stopping at the first match, so that a duplicate is
// noticed. Names are compared without regard to letter case: "Icon" and "ICON" in one file count
// as the same entry stored twice.
std::optional<TZipHeaderInfo> ProjectFiles::Find(const char* entry) {
  std::optional<TZipHeaderInfo> found;
  for (int i = 0; i < zip_.EntryCount(); ++i) {
    const TZipHeaderInfo& info = zip_.Entry(i);
    if (!AsciiEqualIgnoreCase(info.StoredName(), entry)) continue;
    if (found) throw Damaged(entry, "is stored more than once");
    found = info;
  }
  return found;
}

std::string ProjectFiles::Read(const char* entry) {
  const std::optional<TZipHeaderInfo> info = Find(entry);
  // The stream is shared with earlier reads, and the size check below relies on it holding this
  // entry alone.
  scratch_.Clear();
  if (!info) {
    // A missing entry reads as nothing. Extracting still raises the reader's
    // error for a file that is no archive at all, whose directory reads as
    // empty.
    zip_.ExtractToStream(&scratch_, entry);
    return "";
  }
  // Tests the size the directory declares before extracting, so an oversized entry is refused
  // without being unpacked into memory. Exactly 67108864 bytes is still accepted.
  if (info->UncompressedSize > kMaxListEntryBytes) {
    throw Damaged(entry, "is too large (" + std::to_string(info->UncompressedSize) + " bytes)");
  }
  int count = 0;
  try {
    count = zip_.ExtractToStream(&scratch_, entry);
  } catch (const EFatalUnzipError& error) {
    throw Damaged(entry, std::string("does not read back (") + error.what() + ")");
  }
  // Extraction can also fail without an exception; a count other than 1 shows that, and the
  // directory entry then supplies the reason.
  if (count != 1) throw Damaged(entry, UnreadableReason(*info));
  if (scratch_.Size() != info->UncompressedSize) {
    throw Damaged(entry, "does not read back (wrong size)");
  }
  // Returned as a copy because the next Read clears `scratch_`.
  return std::string(scratch_.Text());
}

// Looks both entries up first, which also refuses duplicates, then extracts them in one run and
// judges the outcome by the files on disk. An exception from that run is kept as text for the
// moment, because the entry to blame is found afterwards: it is the one whose file is missing or
// has the wrong size.
void ProjectFiles::StageFiles(const std::string& staging) {
  std::vector<std::pair<const char*, TZipHeaderInfo>> present;
  for (const char* entry : {kAnimationEntry, kLicenceEntry}) {
    if (std::optional<TZipHeaderInfo> info = Find(entry)) present.emplace_back(entry, *info);
  }
  if (present.empty()) return;
  zip_.SetDestDir(staging);
  zip_.RecreateDirs = true;
  zip_.OverwriteMode = TUZOverwriteMode::Always;
  zip_.FilesList = {kAnimationEntry, kLicenceEntry};
  std::string failure;
  try {
    zip_.ExtractFiles();
  } catch (const EFatalUnzipError& error) {
    failure = std::string("does not read back (") + error.what() + ")";
  }
  for (const auto& [entry, info] : present) {
    const std::optional<FileStatus> status = StatPath(staging + "/" + entry);
    if (!status) throw Damaged(entry, failure.empty() ? UnreadableReason(info) : failure);
    if (status->size != info.UncompressedSize) {
      throw Damaged(entry, failure.empty() ? "does not read back (wrong size)" : failure);
    }
  }
}

namespace {

// The entries a save writes and drops, put into the file by one run of the
// writer: the file on disk is the old project or the new one, never a mix.
class EntryChanges {
 public:
  void Write(const char* entry, std::string_view bytes) {
    streams_.emplace_back(bytes);
    entries_.push_back({entry, &streams_.back()});
  }
  void WriteFile(const char* entry, const std::string& path) { Write(entry, ReadWholeFile(path)); }
  void Drop(const char* entry) { drop_.push_back(entry); }
  void SaveInto(TZipWriter& zip) const { zip.UpdateEntries(entries_, drop_); }

 private:
  std::deque<MemoryStream> streams_;  // a deque's elements stay where they are
  std::vector<TZipWriter::MemoryEntry> entries_;
  std::vector<std::string> drop_;
};

}  // namespace

// Has to run before the working copy of the animation is deleted: playback is stopped and
// PreviewFile no longer names the file that goes.
void ProjectFiles::ResetPreview() {
  port_.StopPreview();
  model_.PreviewFile = DefaultAnimation();
}

void ProjectFiles::Open(const std::string& path) {
  if (!SettleUnsavedChanges()) return;
  OpenFromStepTwo(path);
}

// Leaves `zip_` on `path`, even when it throws; Save and SaveAsDefault set the name again before
// they write. If a read fails after `loaded` exists, its destructor takes the staging directory
// away.
std::unique_ptr<ProjectFiles::Loaded> ProjectFiles::Load(const std::string& path) {
  CheckIsProjectFile(zip_, path);
  auto loaded = std::make_unique<Loaded>(work_dir_ + kStagingDirectory);
  loaded->prefs = Read(kPrefsListEntry);
  loaded->page_passwords = Read(kPagePasswordsEntry);
  loaded->pages_for_passwords = Read(kPagesForPasswordsEntry);
  loaded->links = Read(kLinksListEntry);
  loaded->icon = Read(kIconEntry);
  StageFiles(loaded->staging.Path());
  return loaded;
}

// Returns null when neither defaults file exists, which StartNew accepts. Other errors than the
// two passed through are wrapped to add the file's name and lose their type: a
// NotAProjectFileError leaves here as a plain std::runtime_error.
std::unique_ptr<ProjectFiles::Loaded> ProjectFiles::LoadDefaults() {
  const std::string defaults = DefaultsFile();
  if (!FileExists(defaults)) return nullptr;
  try {
    return Load(defaults);
  } catch (const FileError&) {
    throw;  // names the file
  } catch (const DamagedProjectError&) {
    throw;  // names the file
  } catch (const std::exception& error) {
    throw std::runtime_error("Cannot read the defaults file " + defaults + ": " + error.what());
  }
}

void ProjectFiles::OpenFromStepTwo(const std::string& path) {
  // What the open installs, the file or else the defaults of a new project,
  // is read before anything changes: a file that cannot be read leaves the
  // open project as it was.
  const bool exists = !path.empty() && FileExists(path);
  // Load does not return null, so Install may dereference the result; LoadDefaults can, and its
  // result goes to StartNew as a pointer.
  const std::unique_ptr<Loaded> loaded = exists ? Load(path) : LoadDefaults();
  ShowOpened(path.empty() ? std::string(kUntitledProject) : path);
  if (exists) {
    Install(*loaded);
  } else {
    // A path that names no file is not kept: StartNew ends by naming the project kUntitledProject,
    // so a later SaveButton goes through Save As.
    StartNew(loaded.get());
  }
  model_.ProjectModified = false;
  port_.ProjectChanged();
}

void ProjectFiles::ShowOpened(const std::string& name) {
  port_.ShowProjectPage();
  port_.ResetPasswordPage();
  port_.ShowCompileButton();
  port_.LeavePreferences();
  ResetPreview();
  // The previous project's files must be gone before Install runs, because Install takes whatever
  // lies under these two names as belonging to the opened project.
  RemoveFile(work_dir_ + kAnimationEntry);
  RemoveFile(work_dir_ + kLicenceEntry);
  model_.ProjectFileName = name;
}

void ProjectFiles::Install(Loaded& loaded) {
  model_.PrefsList.Clear();
  model_.PrefsWork.Clear();
  // Comes before the fields and the compile date below, which are read back out of this list.
  model_.PrefsList.SetText(loaded.prefs);
  model_.PagePasswords.SetText(loaded.page_passwords);
  model_.PagesForPasswords.SetText(loaded.pages_for_passwords);
  model_.LinksList.SetText(loaded.links);
  model_.IconData.assign(loaded.icon.begin(), loaded.icon.end());
  model_.IconWork.clear();
  model_.Fields = ProjectFields{
      .web_dir = model_.PrefsList.Value(kWebDir),
      .start_page = model_.PrefsList.Value(kStartPage),
      .title = model_.PrefsList.Value(kTitle),
      .output_file = model_.PrefsList.Value(kWebExFile),
  };
  const std::string compiled = model_.PrefsList.Value(kLastCompiled);
  model_.CompileDateLbl = compiled.empty() ? kUnknownDate : compiled;

  // Moves the staged files out before the staging directory is removed along with `loaded`. An
  // entry the file did not have was not staged and is passed over.
  for (const char* entry : {kAnimationEntry, kLicenceEntry}) {
    const std::string staged = loaded.staging.Path() + "/" + entry;
    if (FileExists(staged)) RenameFile(staged, work_dir_ + entry);
  }
  // Without an animation of its own the project keeps the default that ResetPreview set, which
  // HasCustomAnimation reports as none.
  if (FileExists(work_dir_ + kAnimationEntry)) model_.PreviewFile = work_dir_ + kAnimationEntry;
  const std::string licence = work_dir_ + kLicenceEntry;
  // Replaces whatever path the file stored, since that one can point into the working directory of
  // an earlier run.
  model_.PrefsList.SetValue(kLicencePath,
                            FileExists(licence) ? licence : work_dir_ + kDefaultLicenceFile);
}

void ProjectFiles::Save(const std::string& path) {
  // A compiled program or another archive named by mistake keeps what it is.
  if (FileExists(path)) {
    CheckIsProjectFile(zip_, path);
  } else {
    SetArchiveSignatures(ProjectSignatures);
    zip_.SetZipName(path);
  }
  zip_.ArchivePermissions = kProjectFilePermissions;
  scratch_.Clear();

  EntryChanges changes;
  if (HasCustomAnimation()) {
    // The preview plays the same file that is read next.
    port_.StopPreview();
    changes.WriteFile(kAnimationEntry, model_.PreviewFile);
  } else {
    // Removes both the working copy and the stored entry; if the entry stayed, the next open would
    // make it the project's animation again.
    RemoveFile(work_dir_ + kAnimationEntry);
    changes.Drop(kAnimationEntry);
  }
  const std::string licence = work_dir_ + kLicenceEntry;
  if (model_.PrefsList.Value(kLicencePath).empty()) {
    // A project without a licence keeps none in its file either: the next
    // open would bring it back.
    changes.Drop(kLicenceEntry);
  } else if (FileExists(licence)) {
    changes.WriteFile(kLicenceEntry, licence);
  }

  // While a project is open these four values live in Fields, so they must be put back into the
  // list before its text is taken two steps later.
  model_.PrefsList.SetValue(kWebDir, model_.Fields.web_dir);
  model_.PrefsList.SetValue(kStartPage, model_.Fields.start_page);
  model_.PrefsList.SetValue(kTitle, model_.Fields.title);
  model_.PrefsList.SetValue(kWebExFile, model_.Fields.output_file);
  changes.Write(kPrefsListEntry, model_.PrefsList.Text());
  changes.Write(kIconEntry, std::string_view(reinterpret_cast<const char*>(model_.IconData.data()),
                                             model_.IconData.size()));
  changes.Write(kPagePasswordsEntry, model_.PagePasswords.Text());
  changes.Write(kPagesForPasswordsEntry, model_.PagesForPasswords.Text());
  changes.Write(kLinksListEntry, model_.LinksList.Text());
  // This is the first step that changes the file at `path`: an error while gathering, such as an
  // animation that cannot be read, leaves the file as it was.
  changes.SaveInto(zip_);

  // Reached once the writer has returned, so a failed save keeps the project marked as modified
  // and under its earlier name.
  model_.ProjectModified = false;
  model_.ProjectFileName = path;
  port_.ProjectChanged();
}

bool ProjectFiles::SaveButton() {
  // An empty name and kUntitledProject both mean that the project has no file yet.
  if (!model_.ProjectFileName.empty() && model_.ProjectFileName != kUntitledProject) {
    Save(model_.ProjectFileName);
    return true;
  }
  return SaveAs();
}

bool ProjectFiles::SaveAs() {
  const std::optional<std::string> path = port_.ChooseSaveFile(FileDialogOptions{
      .title = "Save Project As...",
      .filter = kProjectFilter,
      .default_extension = "qvx",
      .initial_directory = places_.save_directory,
      .file_name = model_.ProjectFileName,
      .must_exist = false,
  });
  if (!path) return false;
  Save(*path);
  return true;
}

void ProjectFiles::OpenButton() {
  port_.StopPageTransition();
  const std::optional<std::string> path = port_.ChooseOpenFile(FileDialogOptions{
      .title = "Open A Project File",
      .filter = kProjectFilter,
      .default_extension = "qvx",
      .initial_directory = std::nullopt,
      .file_name = std::nullopt,
      .must_exist = true,
  });
  if (path) Open(*path);
}

void ProjectFiles::New() {
  if (!SettleUnsavedChanges()) return;
  NewFromStepTwo();
  port_.ProjectChanged();
}

// LoadDefaults finishes, or throws, before StartNew changes anything. The temporary pointer lives
// until the end of the statement, so the staged files are still there while StartNew installs
// them.
void ProjectFiles::NewFromStepTwo() { StartNew(LoadDefaults().get()); }

// Clears the project, then opens the defaults much like a project file, or fills in the built-in
// settings when `defaults` is null. The steps after that branch undo what marks the result as an
// opened file.
void ProjectFiles::StartNew(Loaded* defaults) {
  SetArchiveSignatures(ProjectSignatures);
  zip_.SetZipName("");
  port_.ResetPasswordPage();
  port_.LeavePreferences();
  model_.Clear();
  scratch_.Clear();
  ResetPreview();
  RemoveFile(work_dir_ + kAnimationEntry);
  if (defaults) {
    ShowOpened(DefaultsFile());
    Install(*defaults);
    model_.ProjectModified = false;
    // Sent while the project still carries the defaults file's name; both paths into this method
    // send it again after the final name is set.
    port_.ProjectChanged();
  } else {
    NewProjectDefaults(model_.PrefsList);
  }
  zip_.SetZipName("");
  model_.CompileDateLbl = kUnknownDate;
  // With the defaults file's name left in place, the next SaveButton would write the new project
  // over the defaults.
  model_.ProjectFileName = kUntitledProject;
  model_.Fields = ProjectFields{};
  port_.ResetInstallerPage();
}

void ProjectFiles::SaveAsDefault(const PreferenceValues& controls) {
  SetArchiveSignatures(ProjectSignatures);
  const std::string directory = DirectoryOf(places_.defaults);
  if (!directory.empty()) MakeDirectories(directory);
  zip_.SetZipName(places_.defaults);
  zip_.ArchivePermissions = kProjectFilePermissions;
  scratch_.Clear();

  // The open project's four fields stay as they are: the defaults file holds
  // none of them.
  EntryChanges changes;
  if (controls.CustomAVI && HasCustomAnimation()) {
    // Playback pauses just while the file is read; WriteFile takes its bytes into memory, so the
    // preview can start again before the archive is written.
    port_.StopPreview();
    changes.WriteFile(kAnimationEntry, model_.PreviewFile);
    port_.StartPreview();
  }
  // Starts from an empty list instead of the project's PrefsList, so the entry holds the five
  // setup keys and then the ones StoreIn appends.
  SettingsList defaults;
  for (const std::string_view key :
       {kSetupSeperateData, kUserDetails, kShowLicence, kDestDir, kEncryptInstall}) {
    defaults.SetValue(key, model_.SetupWork.Value(key));
  }
  controls.StoreIn(defaults);
  changes.Write(kPrefsListEntry, defaults.Text());
  // The icon here and the links below come from the working copies, so edits not yet taken over
  // into the open project still reach the defaults.
  changes.Write(kIconEntry, std::string_view(reinterpret_cast<const char*>(model_.IconWork.data()),
                                             model_.IconWork.size()));
  changes.Write(kLinksListEntry, model_.LinksWork.Text());
  changes.SaveInto(zip_);
}

}  // namespace quorvex
