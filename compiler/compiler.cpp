/*
 * Runs one compile of the open project, from the click to the closing message. Input checks come
 * first, then the output places and overwrite questions, then the plan of the site. After that a
 * working archive is filled, checked for encryption, made into the program or its data file and
 * staged, and one commit puts the outputs in place. The steps share one writer, whose archive name
 * moves from the output to the working archive and later to the project file, so their order
 * matters. The writer's events come back through the Zip1 methods, and PumpPoint turns an Abort
 * into an exception.
 */
#include "compiler/compiler.h"

#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "archive/aes_extra_field.h"
#include "archive/ascii.h"
#include "archive/base64.h"
#include "archive/percent.h"
#include "archive/signatures.h"
#include "archive/site_data_file.h"
#include "archive/site_keys.h"
#include "archive/stored_name.h"
#include "archive/zip_errors.h"
#include "compiler/compile_date.h"
#include "compiler/compile_files.h"
#include "compiler/compile_progress.h"
#include "compiler/compile_report.h"
#include "compiler/entry_passwords.h"
#include "compiler/installation_package.h"
#include "compiler/site_paths.h"
#include "compiler/viewer_links.h"
#include "compiler/web_prefs.h"
#include "platform/containment.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/memory_stream.h"
#include "project/password_rules.h"
#include "project/project_files.h"
#include "project/project_icon.h"
#include "project/setting_keys.h"

namespace quorvex {
namespace {

constexpr const char* kPreparing = "Preparing For Compilation";
constexpr const char* kCreatingWebPrefs = "Creating Web Preferences";
constexpr const char* kAddingAnimation = "Adding The AVI File";
constexpr const char* kAddingSite = "Parsing And Adding Components Of WebSite";
constexpr const char* kWritingProgram = "Writing The Program";
constexpr const char* kMakingPackage = "Creating The Installation Package";
constexpr const char* kCompleted = "Compilation Completed Successfully";
constexpr const char* kCleaningUp = "Cleaning up";

// Whether two paths name one place (neither needs to exist); an empty path
// names none.
bool SamePlace(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  // Resolves links and dots in the part of the path that exists, so "/a/b/../app" and "/a/app" are
  // one place when b is a plain folder. If either path cannot be resolved, the two texts are
  // compared as they are.
  std::error_code error;
  const std::filesystem::path first = std::filesystem::weakly_canonical(a, error);
  if (error) return a == b;
  const std::filesystem::path second = std::filesystem::weakly_canonical(b, error);
  return error ? a == b : first == second;
}

// Whether an entry is encrypted as the compile encrypts: with AES-256.
bool StronglyEncrypted(const TZipHeaderInfo& entry) {
  // Being encrypted is not enough: an entry without AES data, or with another AES strength, counts
  // as unprotected.
  return entry.Encrypted() && entry.Aes && entry.Aes->strength == kAesStrength256;
}

constexpr const char* kNoFields =
    "You need to supply at least the directory which holds\n\rthe local website, and the initial "
    "startup page.";
constexpr const char* kNoWebDir = "You need to supply the directory which holds the local website.";
constexpr const char* kNoStartPage = "You need to supply the initial startup page.";
constexpr const char* kAbortQuestion = "Abort the compilation ?";
constexpr const char* kCompletedMessage = "Compilation completed successfully.";
constexpr const char* kTestQuestion = "Do you wish to test your web site?";

// A Linux program has no extension: the chooser adds none (as the project
// page's chooser).
constexpr const char* kOutputFilter = "Executable Web|*";

}  // namespace

// One compile: its output, its working files, and the writer's settings that
// it changes, put back when it ends.
struct Compiler::Run {
  // Each exchange installs the compile's own value and keeps the owner's for the destructor, which
  // puts it back however the compile ends.
  Run(Compiler& compiler, TZipWriter& zip) : zip_(zip) {
    saved_start_ = std::exchange(zip_.OnStartZip,
                                 [&compiler](TZipWriter&, const std::string& fname, TZipHeaderInfo&,
                                             bool&) { compiler.Zip1StartZip(fname); });
    saved_file_percent_ = std::exchange(zip_.OnFilePercentDone, [&compiler](TZipReader&, int p) {
      compiler.Zip1FilePercentDone(p);
    });
    saved_total_percent_ = std::exchange(zip_.OnTotalPercentDone, [&compiler](TZipReader&, int p) {
      compiler.Zip1TotalPercentDone(p);
    });
    // Pumps without testing for an Abort. A click handled in here reaches the writer through
    // RequestCancel, which ends the operation under way.
    saved_pump_ = std::exchange(zip_.PumpMessages, [&compiler] { compiler.port_.Pump(); });
    saved_action_ = std::exchange(zip_.ZipAction, TZipAction::zaReplace);
    // Protected pages and a password-protected site are encrypted with
    // AES-256: the traditional cipher falls to a known-plaintext attack, and
    // every page begins with bytes anyone can guess.
    saved_cipher_ = std::exchange(zip_.Cipher, EntryCipher::kAes256);
    // Saved although nothing here changes it: RecordLastCompiled sets it later for the project
    // file.
    saved_permissions_ = zip_.ArchivePermissions;
    // A file of the plan that is gone by the time it is added.
    saved_no_such_file_ =
        std::exchange(zip_.OnNoSuchFile, [this, &compiler](TZipWriter&, const std::string& fname) {
          ++passed_over;
          compiler.port_.ReportPassedOver(fname, "disappeared before it could be added");
        });
  }
  // The missing-file handler holds this object's address and the destructor restores the writer,
  // so a copy would count in the wrong object and restore twice.
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  // Runs after an exception too, when AddSite may have been cut short before its own resets. The
  // password and file list are emptied so that neither stays behind in a writer that outlives the
  // compile.
  ~Run() {
    zip_.Password.clear();
    zip_.FilesList.clear();
    zip_.Recurse = false;
    zip_.SetStorePaths(false);
    zip_.SetRootDir("");
    zip_.ZipAction = saved_action_;
    zip_.Cipher = saved_cipher_;
    zip_.ArchivePermissions = saved_permissions_;
    zip_.OnNoSuchFile = std::move(saved_no_such_file_);
    zip_.PumpMessages = std::move(saved_pump_);
    zip_.OnTotalPercentDone = std::move(saved_total_percent_);
    zip_.OnFilePercentDone = std::move(saved_file_percent_);
    zip_.OnStartZip = std::move(saved_start_);
  }

  std::string output_path;
  // The data file written beside the program (WebSeperateData "1"); empty
  // when the archive goes behind the program.
  std::string data_path;
  std::optional<CompileFiles> files;  // known once the checks have passed
  // The finished program and data file in the working directory.
  std::string program_source;
  // Stays empty when the archive goes behind the program.
  std::string data_source;
  bool completed = false;  // the outputs are in place
  // Read from the writer while it still holds the site's archive; RecordLastCompiled points it at
  // the project file afterwards.
  int entries = 0;
  // Starts at the plan's count and grows by one for each planned file that is gone when the writer
  // comes to it.
  int passed_over = 0;

 private:
  TZipWriter& zip_;
  decltype(TZipWriter::OnStartZip) saved_start_;
  decltype(TZipReader::OnFilePercentDone) saved_file_percent_;
  decltype(TZipReader::OnTotalPercentDone) saved_total_percent_;
  decltype(TZipReader::PumpMessages) saved_pump_;
  TZipAction saved_action_;
  EntryCipher saved_cipher_;
  std::optional<mode_t> saved_permissions_;
  decltype(TZipWriter::OnNoSuchFile) saved_no_such_file_;
};

Compiler::Compiler(ProjectModel& model, TZipWriter& zip, CompilePort& port, std::string work_dir)
    : model_(model), zip_(zip), port_(port), work_dir_(std::move(work_dir)) {}

std::optional<CompileSummary> Compiler::CompileBtnClick() {
  port_.StopPageTransition();
  // A failed check returns before anything is disabled, so there is nothing for CleanUp to give
  // back.
  if (!InputsPass()) return std::nullopt;

  port_.DisablePreferences();
  // Cleared before the first Pump, so that an Abort left from an earlier compile is forgotten
  // while a click from here on counts.
  abort_requested_ = false;
  port_.ShowAction(kPreparing);
  port_.ShowFile("");
  port_.ShowFileProgress(0);
  port_.ShowTotalProgress(0);
  port_.Pump();
  port_.ShowCompilePage();

  // Declared outside the try so that CleanUp can see how far the compile got. The writer gets its
  // own settings back when this object goes, after the working files have been removed.
  Run run(*this, zip_);
  std::optional<CompileSummary> summary;
  try {
    summary = Compile(run);
  } catch (...) {
    CleanUp(run);
    throw;
  }
  CleanUp(run);
  return summary;
}

// Returns false so that a check in InputsPass can end with it in one statement; Compile ignores
// the result and returns no summary itself.
bool Compiler::Stop(const std::string& message) {
  port_.Ask(MessageKind::kError, "Error", message, MessageButtons::kOk);
  return false;
}

bool Compiler::InputsPass() {
  const ProjectFields& fields = model_.Fields;
  // Both fields are tested together first, or a user with neither filled in would hear of the
  // second only on the next try.
  if (fields.web_dir.empty() && fields.start_page.empty()) return Stop(kNoFields);
  if (fields.web_dir.empty()) return Stop(kNoWebDir);
  if (fields.start_page.empty()) return Stop(kNoStartPage);
  // A directory that is not there would give a site without pages.
  if (!DirectoryExists(fields.web_dir)) {
    return Stop("The directory which holds the local website does not exist: " + fields.web_dir);
  }
  // Protection that cannot be applied must not be dropped in silence.
  const SettingsList& prefs = model_.PrefsList;
  if (prefs.Flag(kEncryptWholeSite)) {
    const std::string password = prefs.Value(kWebPassword);
    if (password.empty()) {
      return Stop("The whole site is to be protected by a password, but it has none.");
    }
    if (const std::optional<std::string> problem = PasswordProblem(password)) {
      return Stop("The site's password cannot be used. " + *problem);
    }
  }
  if (const std::optional<std::string> problem = ExpiryProblem(prefs)) return Stop(*problem);
  if (prefs.Flag(kInstallFile)) {
    if (const std::string problem = PackageProblem(prefs); !problem.empty()) return Stop(problem);
  }
  const LineList& pages = model_.PagesForPasswords;
  const LineList& passwords = model_.PagePasswords;
  // Page i belongs to password i. With unequal counts the loop below would read past the shorter
  // list or leave entries unchecked, so this comes first.
  if (pages.Count() != passwords.Count()) {
    return Stop("The protected pages do not pair up with their passwords.");
  }
  for (int i = 0; i < pages.Count(); ++i) {
    if (passwords[i].empty()) return Stop("The protected page " + pages[i] + " has no password.");
    if (const std::optional<std::string> problem = PasswordProblem(passwords[i])) {
      return Stop("The password of the protected page " + pages[i] + " cannot be used. " +
                  *problem);
    }
  }
  return true;
}

void Compiler::PumpPoint() {
  // A click on Abort is handled inside Pump, so the flag is read after it; read before, the click
  // would go unnoticed until the next pump point.
  port_.Pump();
  if (abort_requested_) throw EUserCanceled();
}

std::optional<CompileSummary> Compiler::Compile(Run& run) {
  port_.DisableCommands();
  SetArchiveSignatures(ProjectSignatures);

  // The output path: the project's, else the user's choice for this compile.
  run.output_path = model_.Fields.output_file;
  if (run.output_path.empty()) {
    const std::optional<std::string> chosen = port_.ChooseSaveFile(FileDialogOptions{
        .title = "Select Your Compiled Web Executable",
        .filter = kOutputFilter,
        .default_extension = "",
        .initial_directory = std::nullopt,
        .file_name = std::nullopt,
        .must_exist = false,
    });
    if (!chosen) return std::nullopt;
    run.output_path = *chosen;
  }
  zip_.SetZipName(run.output_path);
  // A path of nothing but blanks counts as no choice and ends the compile without a message.
  if (TrimmedBlanks(run.output_path).empty()) return std::nullopt;
  // Derived from the output path, so that path must be settled first: "/out/site" gives
  // "/out/site.dat". Without the flag it stays empty, which the later steps read as one combined
  // file.
  if (model_.PrefsList.Flag(kWebSeperateData)) run.data_path = SiteDataFileFor(run.output_path);
  std::optional<PackageFiles> package;
  if (model_.PrefsList.Flag(kInstallFile)) {
    package = PackageFilesFor(model_.PrefsList, run.output_path);
    // Either data file may be an empty path here. SamePlace is false for those, so only outputs
    // that will really be written are compared.
    for (const std::string& path : {package->package, package->data_file}) {
      if (SamePlace(path, run.output_path) || SamePlace(path, run.data_path)) {
        Stop("The installation package cannot take the place of the program it installs: " + path);
        return std::nullopt;
      }
    }
  }
  // All places are judged before the first overwrite question, so that nobody is asked about
  // replacing a file for a compile that cannot run. Empty paths pass.
  for (const std::string& path :
       {run.output_path, run.data_path, package ? package->package : std::string(),
        package ? package->data_file : std::string()}) {
    if (const std::optional<std::string> problem = OutputPlaceProblem(path)) {
      Stop(*problem);
      return std::nullopt;
    }
  }
  // The first refusal ends the compile, and since no file has been written yet the last compile's
  // outputs are still whole.
  if (!MayReplace(run.output_path)) return std::nullopt;
  if (!run.data_path.empty() && !MayReplace(run.data_path)) return std::nullopt;
  if (package) {
    if (!MayReplace(package->package)) return std::nullopt;
    if (!package->data_file.empty() && !MayReplace(package->data_file)) return std::nullopt;
  }

  const SitePlan plan = Plan(run);
  // A link button that cannot work ends the compile before the old output
  // is touched.
  const SettingsList settings = ViewerSettings(plan);
  // The start page is taken from the settings, not from the project's field, because
  // CheckStartPage compares it with paths in the viewer's form.
  CheckStartPage(plan, settings.Value(kStartPage));

  // From here on CleanUp has working files to remove; on the earlier returns this is still unset
  // and it removes none.
  run.files = CompileFiles::For(work_dir_, run.output_path);
  // Nothing of an earlier run may find its way into this one.
  RemoveFile(run.files->work_archive);
  zip_.SetZipName(run.files->work_archive);
  zip_.DoAll = false;
  PlanGauge(plan, package.has_value());

  AddSite(plan, settings);
  // Reads the entry list of the working archive, so it must come after AddSite and before the
  // archive becomes part of any output.
  CheckEncryption(plan);
  // Shared by the program, its data file and the package, so that one Commit puts them in place
  // together. An exception before that leaves the old files standing.
  StagedOutputs outputs;
  AssembleOutput(run, outputs);

  // The program is not in its place before Commit, so the package maker is given the finished
  // files' working sources along with the final path.
  if (package) {
    port_.ShowAction(kMakingPackage);
    PumpPoint();
    // The writer's percentages count towards the package's part of the gauge while this is set. If
    // an exception skips the reset below, PlanGauge does it in the next compile.
    step_ = Step::kPackage;
    package = MakeInstallationPackage(
        model_, zip_, work_dir_,
        {.path = run.output_path, .source = run.program_source, .data_source = run.data_source},
        outputs);
    step_ = Step::kNone;
  }
  // The last moment an Abort counts: then the new files take the old ones'
  // places.
  PumpPoint();
  outputs.Commit();
  // Set right after Commit. An error from here on, such as a damaged project file in
  // RecordLastCompiled, leaves the new outputs in place, and CleanUp keeps the completion text on
  // the page.
  run.completed = true;

  port_.ShowTotalProgress(100);
  port_.ShowCompleted();
  port_.ShowAction(kCompleted);
  port_.ShowFile(kCleaningUp);
  port_.Pump();
  RecordLastCompiled();

  // Reads sizes from the final places, so it is of use only after Commit. An output that was not
  // asked for has an empty path and gives 0, as does a file whose status cannot be read.
  const auto size_of = [](const std::string& path) -> int64_t {
    if (path.empty()) return 0;
    const std::optional<FileStatus> status = StatPath(path);
    return status ? status->size : 0;
  };
  const CompileSummary summary{.output_path = run.output_path,
                               .data_path = run.data_path,
                               .entries = run.entries,
                               .bytes = size_of(run.output_path),
                               .data_bytes = size_of(run.data_path),
                               .passed_over = run.passed_over,
                               .package_path = package ? package->package : "",
                               .package_data_path = package ? package->data_file : "",
                               .package_bytes = package ? size_of(package->package) : 0,
                               .package_data_bytes = package ? size_of(package->data_file) : 0};
  Finish(summary);
  return summary;
}

std::optional<std::string> Compiler::OutputPlaceProblem(const std::string& path) const {
  if (path.empty()) return std::nullopt;
  const std::string& project = model_.ProjectFileName;
  // The untitled name stands for a project without a file of its own, so an output that happens to
  // bear it is allowed.
  if (project != kUntitledProject && SamePlace(path, project)) {
    return "The compiled program cannot take the place of its own project file: " + path;
  }
  if (LiesInside(path, model_.Fields.web_dir)) {
    return "The compiled program cannot be written into the web directory it is compiled "
           "from: " +
           path;
  }
  return std::nullopt;
}

bool Compiler::MayReplace(const std::string& path) {
  // Evaluated from left to right: the user is asked only when the file exists and the project's
  // Overwrite setting is off.
  return !FileExists(path) || model_.PrefsList.Flag(kOverwrite) ||
         port_.AskOverwrite(path + "\r\nalready exists, Overwrite ?");
}

SitePlan Compiler::Plan(Run& run) {
  SitePlan plan = PlanSite(model_.Fields.web_dir, model_.PagesForPasswords, model_.PagePasswords);
  for (const PassedOverFile& file : plan.passed_over) {
    port_.ReportPassedOver(file.path, file.reason);
  }
  // Assigned, not added: this is the starting count, and the missing-file handler adds to it once
  // the writer runs.
  run.passed_over = static_cast<int>(plan.passed_over.size());
  // By now each file has been reported, so the error names just the first: with three passed over,
  // the message ends in "(and 2 more)".
  if (Strict && !plan.passed_over.empty()) {
    const PassedOverFile& first = plan.passed_over.front();
    std::string message = "The site's file " + first.path + " cannot be added: " + first.reason;
    if (plan.passed_over.size() > 1) {
      message += " (and " + std::to_string(plan.passed_over.size() - 1) + " more)";
    }
    throw std::runtime_error(message);
  }
  return plan;
}

void Compiler::CheckStartPage(const SitePlan& plan, const std::string& start_page) {
  for (const std::string& file : plan.files) {
    // The plan holds paths on disk, so each is turned into the viewer's form before comparing.
    // Case is ignored: "Index.htm" satisfies a start page "index.htm".
    if (AsciiEqualIgnoreCase(ViewerPath(model_.Fields.web_dir, file), start_page)) return;
  }
  const std::string problem = "The start page " + model_.Fields.start_page +
                              " is not a file of the site: the program will open on a page it "
                              "cannot find";
  if (Strict) throw std::runtime_error(problem);
  port_.ReportWarning(problem);
}

SettingsList Compiler::ViewerSettings(const SitePlan& plan) const {
  SettingsList settings = WebPrefs(model_.Fields, model_.PrefsList, NewSiteId());
  if (model_.PrefsList.Flag(kProvideLinks)) {
    // Works from the plan's files, so the plan must exist first. A link error thrown here comes
    // before the working archive is begun.
    AddLinkSettings(settings, ViewerLinks(model_.LinksList, model_.Fields.web_dir, plan.files));
  }
  if (const std::optional<std::vector<uint8_t>> icon = ProjectIconBytes(model_)) {
    // The settings are stored as text, so the icon's raw bytes go in as Base64.
    settings.SetValue(kIconKey, Base64Encoded(std::string_view(
                                    reinterpret_cast<const char*>(icon->data()), icon->size())));
  }
  return settings;
}

void Compiler::PlanGauge(const SitePlan& plan, bool package) {
  int64_t site_bytes = 0;
  for (const std::string& file : plan.files) {
    // A file that has gone since the plan was made adds no weight; the writer reports it later.
    if (const std::optional<FileStatus> status = StatPath(file)) site_bytes += status->size;
  }
  // The archive is about as large as the site: assembling it copies it once,
  // writing it out once more, and the package reads it again.
  const bool separate_data = model_.PrefsList.Flag(kWebSeperateData);
  // The weights must stand in the order of the Step values, which ShowStepPercent uses as indexes.
  // A site of 10 MB without a package gives 10, 10, 10, 0 in MB, or 10, 0, 10, 0 with a separate
  // data file, where nothing is assembled.
  gauge_.Plan({site_bytes, separate_data ? 0 : site_bytes, site_bytes, package ? site_bytes : 0});
  step_ = Step::kNone;
}

void Compiler::ShowStepPercent(Step step, int percent) {
  // kNone has no weight behind its index, so it must not be passed here; Zip1TotalPercentDone
  // filters it out.
  port_.ShowTotalProgress(gauge_.Percent(static_cast<size_t>(step), percent));
}

void Compiler::AddSite(const SitePlan& plan, const SettingsList& settings) {
  port_.ShowAction(kCreatingWebPrefs);
  PumpPoint();
  MemoryStream scratch(settings.Text());

  port_.ShowAction(kAddingAnimation);
  PumpPoint();
  // The password is set for the settings entry and cleared straight after it, because the
  // animation and the page list that follow are stored without one.
  if (model_.PrefsList.Flag(kEncryptWholeSite))
    zip_.Password = model_.PrefsList.Value(kWebPassword);
  zip_.AddFromStream(&scratch, kWebPrefsEntry);
  zip_.Password.clear();
  {
    const std::string custom = work_dir_ + kAnimationEntry;
    // An animation of the project's own wins over the default, and either is stored under the same
    // entry name.
    const std::string path = FileExists(custom) ? custom : work_dir_ + kDefaultAnimationFile;
    // Optional so that the try covers the opening alone. A failure there is raised again with the
    // path in its message, while an error from adding the entry passes through unchanged.
    std::optional<FileStream> animation;
    try {
      animation.emplace(path, FileStream::Mode::kRead);
    } catch (const FileError& error) {
      throw FileError(MessageAbout("Cannot open file", path, error.Code()), error.Code());
    }
    zip_.AddFromStream(&*animation, kAnimationEntry);
  }

  LineList page_names;
  // Holds the entry names of the protected pages without their passwords. The entry is written for
  // a site with no protected page too.
  for (const PlannedPage& page : plan.pages) page_names.Add(page.entry_name);
  MemoryStream pages(page_names.Text());
  zip_.AddFromStream(&pages, kPagesEntry);

  port_.ShowAction(kAddingSite);
  PumpPoint();
  // The files as planned, each named explicitly: links and names are decided
  // by the plan, not by a second walk.
  zip_.FilesList = plan.files;
  zip_.Recurse = true;
  zip_.SetStorePaths(true);
  zip_.SetRelativePaths(true);
  zip_.SetRootDir(model_.Fields.web_dir);
  {
    // One run writes the whole site, each protected page encrypted with its
    // own password as it is written, so that its plain text never reaches
    // the disk. With a whole-site password nothing of the site is stored in
    // the clear.
    const ScopedEntryPasswords passwords(
        zip_, plan,
        model_.PrefsList.Flag(kEncryptWholeSite) ? model_.PrefsList.Value(kWebPassword) : "");
    step_ = Step::kSite;
    zip_.AddFiles();
    step_ = Step::kNone;
  }
  // Put back at once, because the package maker and RecordLastCompiled go on to use the same
  // writer for other content.
  zip_.Recurse = false;
  zip_.SetStorePaths(false);
  zip_.SetRootDir("");
  // An Abort after the site's last block has no operation left to see it.
  PumpPoint();
}

// Judges the archive by its stored entries, not by what the writer was told to do. A mismatch
// throws before any output is staged.
void Compiler::CheckEncryption(const SitePlan& plan) const {
  const bool whole_site = model_.PrefsList.Flag(kEncryptWholeSite);
  std::vector<int> stored(plan.pages.size(), 0);
  for (int i = 0; i < zip_.EntryCount(); ++i) {
    const TZipHeaderInfo& entry = zip_.Entry(i);
    const std::string& name = entry.StoredName();
    // Both were added with no password set, even for a whole-site password, so the tests below do
    // not apply to them.
    if (name == kAnimationEntry || name == kPagesEntry) continue;
    if (name == kWebPrefsEntry) {
      // Tested both ways: with a site password the settings must be under AES-256, and without one
      // they must be plain.
      if (entry.Encrypted() != whole_site || (whole_site && !StronglyEncrypted(entry))) {
        throw std::runtime_error("The site's settings were not stored as the project asks");
      }
      continue;
    }
    bool is_page = false;
    for (size_t page = 0; page < plan.pages.size(); ++page) {
      if (!AsciiEqualIgnoreCase(name, plan.pages[page].entry_name)) continue;
      is_page = true;
      // A count, not a mark, so that the last loop can refuse both a page that was left out (0)
      // and one that was stored twice (2).
      ++stored[page];
      if (!StronglyEncrypted(entry)) {
        throw std::runtime_error("The protected page " + plan.pages[page].listed +
                                 " could not be encrypted");
      }
    }
    // Protected pages have been tested above under their own message. Without a site password the
    // other files may be plain.
    if (whole_site && !is_page && !StronglyEncrypted(entry)) {
      throw std::runtime_error("The site's file " + StoredNameToDisk(name) +
                               " could not be encrypted with the site's password");
    }
  }
  for (size_t page = 0; page < plan.pages.size(); ++page) {
    if (stored[page] != 1) {
      throw std::runtime_error("The protected page " + plan.pages[page].listed +
                               " could not be stored once, encrypted");
    }
  }
}

void Compiler::AssembleOutput(Run& run, StagedOutputs& outputs) {
  const CompileFiles& files = *run.files;
  port_.ShowAction(kWritingProgram);
  port_.ShowFile(run.output_path);
  port_.ShowFileProgress(0);
  PumpPoint();
  const std::string directory = DirectoryOf(run.output_path);
  // A bare file name has an empty directory and needs none made.
  if (!directory.empty()) MakeDirectories(directory);
  // Each copy shows its bytes and can be aborted between its blocks.
  const CopyProgress write_out = [this](int64_t done, int64_t total) {
    const int percent = RoundedPercent(done, total);
    port_.ShowFileProgress(percent);
    ShowStepPercent(Step::kWriteOut, percent);
    PumpPoint();
  };
  if (!run.data_path.empty()) {
    // The working archive is the data file as it stands; the program is the
    // stub alone.
    run.data_source = files.work_archive;
    run.program_source = files.viewer_stub;
    outputs.Add(run.data_source, run.data_path, DataFilePermissions(), write_out);
    // Has no progress callback: the archive's copy has already taken this step to 100 percent, and
    // a second one would send the bar back to the start.
    outputs.Add(run.program_source, run.output_path, ExecutablePermissions());
    run.entries = zip_.EntryCount();
    return;
  }
  const std::optional<FileStatus> stub = StatPath(files.viewer_stub);
  // The writer is handed a copy, not the support file that later compiles need. The copy takes the
  // stub's mode, or the usual executable one when that cannot be read.
  CopyFileKeepingTime(files.viewer_stub, files.stub_copy,
                      stub ? stub->mode : ExecutablePermissions());
  zip_.AssembleExecutable(files.stub_copy);
  run.entries = zip_.EntryCount();
  // No step is set while the writer assembles, so its own reports leave the total alone and this
  // part is shown as done in one go.
  ShowStepPercent(Step::kAssemble, 100);
  PumpPoint();
  run.program_source = files.executable;
  outputs.Add(run.program_source, run.output_path, ExecutablePermissions(), write_out);
}

void Compiler::RecordLastCompiled() {
  model_.PrefsList.SetValue(kLastCompiled, CompileDateText(std::time(nullptr)));
  const std::string& project = model_.ProjectFileName;
  // A project without a file on disk keeps the date in the model alone.
  if (project.empty() || project == kUntitledProject || !FileExists(project)) return;

  // Only LastCompiled of the stored project changes, whatever else the open
  // project holds that is not saved yet.
  zip_.SetZipName(project);
  zip_.OpenArchive();
  // Settings that cannot be read back whole are never written over with
  // LastCompiled alone; a project stored without settings gets a list of its
  // own.
  std::optional<int64_t> stored_size;
  for (int i = 0; i < zip_.EntryCount(); ++i) {
    if (AsciiEqualIgnoreCase(zip_.Entry(i).StoredName(), kPrefsListEntry)) {
      stored_size = zip_.Entry(i).UncompressedSize;
    }
  }
  SettingsList stored;
  if (stored_size) {
    MemoryStream scratch;
    // The stated size is tested first, so an oversized entry is not unpacked into memory at all.
    // Then exactly one entry must come out, with as many bytes as its header states.
    if (*stored_size > kMaxListEntryBytes || zip_.ExtractToStream(&scratch, kPrefsListEntry) != 1 ||
        scratch.Size() != *stored_size) {
      throw std::runtime_error("The project file " + project +
                               " could not be read back (its entry \"" +
                               std::string(kPrefsListEntry) +
                               "\" is damaged), so the date of this compile was not recorded in "
                               "it");
    }
    stored.SetText(scratch.Text());
  }
  stored.SetValue(kLastCompiled, model_.PrefsList.Value(kLastCompiled));
  MemoryStream updated(stored.Text());
  zip_.ArchivePermissions = kProjectFilePermissions;
  zip_.AddFromStream(&updated, kPrefsListEntry);
}

void Compiler::Finish(const CompileSummary& summary) {
  // Shows the date that RecordLastCompiled has just put into the model, so it has to run after it.
  model_.CompileDateLbl = model_.PrefsList.Value(kLastCompiled);
  port_.ShowCompileDate();
  port_.Pump();
  const std::string written = WrittenFilesText(summary);
  if (BatchMode) {
    port_.ReportCompleted(std::string(kCompletedMessage) + "\r\n" + written);
    return;
  }
  const bool can_test = FileExists(summary.output_path);
  std::string text = std::string(kCompletedMessage) + "\r\n\r\n" + written;
  if (can_test) text += std::string("\r\n") + kTestQuestion;
  switch (port_.AskCompleted(text, can_test)) {
    case CompletedAnswer::kTestSite:
      // Tested again, so that a port which answers kTestSite without having offered it starts
      // nothing.
      if (can_test) port_.OpenOutput(summary.output_path);
      break;
    case CompletedAnswer::kOpenFolder: {
      const std::string folder = DirectoryOf(summary.output_path);
      port_.OpenFolder(folder.empty() ? "." : folder);
      break;
    }
    case CompletedAnswer::kClose:
      break;
  }
}

void Compiler::CleanUp(const Run& run) {
  // Not PumpPoint: after an Abort the flag is still set, and PumpPoint would throw out of the
  // cleanup itself, leaving the working files and the window as they were.
  port_.Pump();
  if (run.files) {
    // All three are named whichever way AssembleOutput went, since a compile that stopped early
    // may have made just some of them.
    RemoveFile(run.files->work_archive);
    RemoveFile(run.files->executable);
    RemoveFile(run.files->stub_copy);
  }
  port_.EndCompile();
  // A completed compile's page keeps telling so.
  if (!run.completed) port_.ShowAction("");
}

void Compiler::CompileClick() {
  // Runs inside a Pump of the very compile it asks about, so it throws nothing and leaves a
  // request that takes effect once control is back in the pipeline.
  if (port_.AskAbort(kAbortQuestion)) RequestAbort();
}

void Compiler::RequestAbort() {
  zip_.RequestCancel();
  abort_requested_ = true;
}

void Compiler::Zip1StartZip(const std::string& fname) {
  port_.ShowFileProgress(0);
  port_.ShowFile(FileLabelFor(fname, work_dir_));
  // Not PumpPoint, since this is called from within the writer, which learns of an Abort through
  // its own cancel request.
  port_.Pump();
}

void Compiler::Zip1FilePercentDone(int percent) { port_.ShowFileProgress(percent); }

// The writer's run is one step of the compile; runs outside the steps (the
// entries built in memory, the project's settings) leave the gauge alone.
void Compiler::Zip1TotalPercentDone(int percent) {
  if (step_ != Step::kNone) ShowStepPercent(step_, percent);
}

}  // namespace quorvex
