#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archive/zip_writer.h"
#include "compiler/compile_files.h"
#include "compiler/compile_port.h"
#include "compiler/compile_progress.h"
#include "compiler/site_plan.h"
#include "project/project_model.h"

namespace quorvex {

// What a finished compile wrote.
struct CompileSummary {
  std::string output_path;
  std::string data_path;          // the separate data file, or empty (see Compiler)
  int entries = 0;                // entries of the site's archive
  int64_t bytes = 0;              // size of the output file
  int64_t data_bytes = 0;         // size of the data file
  int passed_over = 0;            // files and folders of the site that were not added
  std::string package_path;       // the installation package (InstallFile "1"), or empty
  std::string package_data_path;  // its "Setup.dat", or empty
  int64_t package_bytes = 0;
  int64_t package_data_bytes = 0;
};

// The compile of the open project into the output executable: the viewer
// stub with an archive behind it that holds the viewer's settings
// ("WebPrefs"), the animation ("def.avi"), the protected pages ("Pages") and
// every file of the web directory, each protected page encrypted with its own
// password in the place its plain entry would have. With a whole-site password
// every file of the site is encrypted too, with that password unless it is a
// protected page. A protected page is stored once, encrypted, or the compile
// fails before the old output is touched (see PlanSite); it is encrypted in
// memory the first time it is written, so its plain text reaches no file,
// even when the compile is killed. On success it records LastCompiled in the
// model and in the stored project file (only that key).
//
// With WebSeperateData "1" the archive is not put behind the stub: the
// output is the stub alone, and the archive is written beside it as the data
// file SiteDataFileFor(output) (the output's path with ".dat" appended),
// which the viewer serves when its own file holds no site. An existing data
// file is replaced under the same Overwrite rule as the output, and both go
// and come together. With "0" the data file is neither written nor touched.
//
// Everything runs on the calling thread, inside CompileBtnClick; the front end
// keeps its window alive through the port's Pump, inside which a click on
// Abort calls CompileClick. User-interface thread only; not re-entrant.
class Compiler {
 public:
  // `work_dir` (ending with "/") holds the support files: "[@@]header",
  // "default.avi" and, for a project with an animation of its own, "def.avi".
  // The compile uses `zip` with its PackLevel and DoProcessMessages as the
  // owner set them, binds the writer's progress events and pump for its
  // duration and puts back what was bound before.
  // REQUIRES: the arguments outlive this object.
  Compiler(ProjectModel& model, TZipWriter& zip, CompilePort& port, std::string work_dir);

  // Set for a compile without a user watching (the batch compile, quorvexc):
  // no closing message and no offer to start the output.
  bool BatchMode = false;
  // Set when a file of the site that cannot be added (ReportPassedOver), or a
  // start page that is not a file of the site, must fail the compile instead
  // of being reported.
  bool Strict = false;

  // Compiles the project. Returns what was written, or none when a check or
  // the user ended the compile before anything changed (a missing field, a
  // cancelled save dialog or overwrite question). Any error, "User Aborted
  // Operation" (EUserCanceled) included, is raised after the compile has
  // cleaned up its working files and given the window back. Every output
  // (the program, its data file, the installation package and its data) is
  // written beside its place and put there only when all of them are
  // complete (StagedOutputs): until then the files of the last compile stay
  // as they were, and an error or an Abort leaves them so, with no temporary
  // file behind. Once they are in place the compile has succeeded and an
  // Abort no longer counts. It ends with the message that names what was
  // written (WrittenFilesText): AskCompleted, or ReportCompleted in batch
  // mode.
  // With InstallFile "1" the installation package of the program is made
  // once the program is written (MakeInstallationPackage); an existing package
  // (and its Setup.dat) is replaced under the Overwrite rule, asked before
  // anything changes. A package that would take
  // the place of the program or its data file, and an output of any kind that
  // would take the place of the project file or lie in the web directory, end
  // the compile after an error box, before anything changes.
  std::optional<CompileSummary> CompileBtnClick();

  // The Abort button: asks "Abort the compilation ?" and, on Abort, asks the
  // running compile to stop (RequestAbort).
  void CompileClick();
  // Stops the running compile: the writer's cancel request, which ends the
  // operation that sees it, and AbortRequested, which ends the compile at its
  // next pump point where no operation would see the request.
  void RequestAbort();
  // Set by an Abort, cleared when a compile starts.
  bool AbortRequested() const { return abort_requested_; }

  // The writer's events while a compile runs.
  void Zip1StartZip(const std::string& fname);
  void Zip1FilePercentDone(int percent);
  void Zip1TotalPercentDone(int percent);

 private:
  struct Run;

  // The checks before anything changes; false (after an error box) when the
  // compile cannot start.
  bool InputsPass();
  bool Stop(const std::string& message);
  std::optional<CompileSummary> Compile(Run& run);
  // Walks the site before anything changes and reports what it passes over.
  SitePlan Plan(Run& run);
  // Warns (fails when Strict) when the viewer's `start_page` is none of the
  // files that the plan adds.
  void CheckStartPage(const SitePlan& plan, const std::string& start_page);
  // The viewer's settings ("WebPrefs"): those of WebPrefs(), the link
  // buttons (ProvideLinks "1") and the project's icon (ProjectIconBytes).
  // Throws LinkButtonError.
  SettingsList ViewerSettings(const SitePlan& plan) const;
  // Writes the working archive: the entries built in memory, then every file
  // of the plan in one run, each protected page encrypted as it is written.
  void AddSite(const SitePlan& plan, const SettingsList& settings);
  void CheckEncryption(const SitePlan& plan) const;
  // Why the compile must not write `path` (the program, its data file, the
  // installation package or its data), or none: it would take the place of
  // the project file, or of a file of the web directory (or join the site
  // that the next compile adds).
  std::optional<std::string> OutputPlaceProblem(const std::string& path) const;
  // Whether an existing file at `path` may be replaced: Overwrite "1", or
  // the user agrees.
  bool MayReplace(const std::string& path);
  // The steps of the total gauge, weighted by the bytes of the site.
  enum class Step { kSite, kAssemble, kWriteOut, kPackage, kNone };
  void PlanGauge(const SitePlan& plan, bool package);
  void ShowStepPercent(Step step, int percent);
  // Makes the program (and data file) from the working archive and stages
  // them in `outputs`.
  void AssembleOutput(Run& run, StagedOutputs& outputs);
  void RecordLastCompiled();
  void Finish(const CompileSummary& summary);
  void CleanUp(const Run& run);
  // A pump point of the pipeline: pumps, then ends the compile when an Abort
  // came in.
  void PumpPoint();

  ProjectModel& model_;
  TZipWriter& zip_;
  CompilePort& port_;
  std::string work_dir_;
  bool abort_requested_ = false;
  TotalGauge gauge_;
  Step step_ = Step::kNone;  // whose progress the writer reports
};

}  // namespace quorvex
