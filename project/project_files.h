#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "archive/zip_writer.h"
#include "platform/memory_stream.h"
#include "project/preference_values.h"
#include "project/project_model.h"
#include "project/project_port.h"

namespace quorvex {

// Entry names of a project file, in the order a save writes them.
inline constexpr const char* kAnimationEntry = "def.avi";
inline constexpr const char* kLicenceEntry = "deflic";
inline constexpr const char* kPrefsListEntry = "PrefsList";
inline constexpr const char* kIconEntry = "Icon";
inline constexpr const char* kPagePasswordsEntry = "PagePasswords";
inline constexpr const char* kPagesForPasswordsEntry = "PagesForPasswords";
inline constexpr const char* kLinksListEntry = "LinksList";

// The permission bits of every project file and defaults file written: they
// hold passwords, which are the owner's alone.
inline constexpr mode_t kProjectFilePermissions = 0600;

// The largest list or icon entry that Open reads into memory.
inline constexpr int64_t kMaxListEntryBytes = int64_t{64} << 20;

// A project file (or the defaults file) whose entries do not read back as
// they were written; the message names the file and the entry.
class DamagedProjectError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Files of the working directory that belong to the project.
inline constexpr const char* kDefaultAnimationFile = "default.avi";
inline constexpr const char* kDefaultLicenceFile = "defaultlic";

// What the project operations use outside the project; where these lie
// depends on where the program lies (app/program_files.h).
struct ProgramPlaces {
  // The defaults file that Save As Default writes (its directory is created
  // when missing); new projects start from it when it exists.
  std::string defaults;
  // The defaults file that new projects start from while `defaults` does not
  // exist: the program's own (the same path as `defaults` in a build tree).
  std::string shipped_defaults;
  // The folder Save As starts in; "" leaves it to the dialog.
  std::string save_directory;

  bool operator==(const ProgramPlaces&) const = default;
};

// Project files and the defaults file: Open, Save, Save As, New and Save As
// Default on the model, through the archive writer, asking the user through
// the port. Every write leaves a project file or the defaults file readable
// and writable by its owner only (they hold passwords), whatever mode it had
// before. Errors of the archive engine and the file system propagate as
// exceptions after the steps before them are done. User-interface thread only.
class ProjectFiles {
 public:
  // `work_dir` is this run's working directory, ending with "/".
  // REQUIRES: the arguments outlive this object.
  ProjectFiles(ProjectModel& model, TZipWriter& zip, ProjectPort& port, std::string work_dir,
               ProgramPlaces places);

  // Opens the project file `path`; an empty or missing path starts a new
  // project. Every entry is read and checked (CRC and size) before anything
  // changes: a file that cannot be read as a project leaves the open project
  // as it was and raises the reader's error, or DamagedProjectError when an
  // entry is damaged. Missing entries read as empty. A file of another kind
  // (a compiled program, its data file, the support archive) is refused with
  // NotAProjectFileError (project/project_file_kind.h).
  void Open(const std::string& path);
  // Writes the project into `path` and makes it the project's file. Every
  // entry goes into one run of the writer: the file is always the old project
  // or the new one, never a mix. An existing `path` of another kind than a
  // project file is refused as Open refuses it, before anything is written.
  void Save(const std::string& path);
  // Save to the project's file, or Save As for a project without one; false
  // when the user cancelled the Save As dialog and nothing was written.
  bool SaveButton();
  bool SaveAs();
  void OpenButton();
  void New();
  // Writes the preferences being edited (working copies and `controls`) as
  // the defaults of new projects, in one run of the writer as Save does.
  void SaveAsDefault(const PreferenceValues& controls);

  // The unsaved-changes question, counting the edits the front end holds
  // unapplied (ProjectPort::HoldsUnappliedEdits) as changes. Yes applies those
  // edits and saves, No drops them, Cancel keeps everything; false when the
  // operation that asked must not go on: Cancel, edits the front end refused
  // to apply, or a cancelled Save As.
  bool SettleUnsavedChanges();

  // The defaults file that new projects start from now: the one Save As
  // Default writes when it exists, else the shipped one (which may not exist
  // either).
  std::string DefaultsFile() const;
  const ProgramPlaces& Places() const { return places_; }
  const std::string& WorkDir() const { return work_dir_; }

 private:
  struct Loaded;
  void OpenFromStepTwo(const std::string& path);
  void NewFromStepTwo();
  // Reads the project file `path` whole, entries checked, changing nothing
  // of the open project.
  std::unique_ptr<Loaded> Load(const std::string& path);
  // The defaults file, loaded; none when there is none. Its errors name it.
  std::unique_ptr<Loaded> LoadDefaults();
  // Open's window steps up to naming the project `name`.
  void ShowOpened(const std::string& name);
  // Puts what was loaded into the model and the working directory.
  void Install(Loaded& loaded);
  // New from its second step, with the defaults loaded (none without a
  // defaults file).
  void StartNew(Loaded* defaults);
  void ResetPreview();
  // The entry of the open archive named `entry`, checked; "" when the file
  // has none.
  std::string Read(const char* entry);
  // The one entry of the open archive named `entry`, if there is one.
  std::optional<TZipHeaderInfo> Find(const char* entry);
  // Extracts the animation and licence entries into `staging`, checked.
  void StageFiles(const std::string& staging);
  DamagedProjectError Damaged(const char* entry, std::string_view what) const;
  std::string DefaultAnimation() const { return work_dir_ + kDefaultAnimationFile; }
  // The preview plays a file of the project's own (none before a project is
  // opened or started).
  bool HasCustomAnimation() const {
    return !model_.PreviewFile.empty() && model_.PreviewFile != DefaultAnimation();
  }

  ProjectModel& model_;
  TZipWriter& zip_;
  ProjectPort& port_;
  std::string work_dir_;
  ProgramPlaces places_;
  MemoryStream scratch_;
};

}  // namespace quorvex
