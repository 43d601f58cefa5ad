/*
 * Turns the words of a compile command into a run over its projects. RunCompileCommand checks the
 * words, loads the support archive once into a working directory, then hands each project to
 * CompileProject, which builds its own model, writer, port and compiler and returns finished text.
 * Problems travel as exceptions up to RunCompileCommand, where they become one message on `err`
 * and an exit status. Summary lines go to `out`; progress and warnings go to `err`, so the two can
 * be redirected apart.
 */
#include "cli/compile_command.h"

#include <chrono>
#include <filesystem>
#include <iomanip>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "app/pack_level.h"
#include "app/support_archive.h"
#include "archive/scoped_signatures.h"
#include "archive/zip_writer.h"
#include "cli/arguments.h"
#include "cli/cli_project_port.h"
#include "cli/compile_cli_port.h"
#include "cli/progress_format.h"
#include "cli/project_help.h"
#include "cli/project_invocation.h"
#include "cli/quorvexc.h"
#include "cli/shell_word.h"
#include "cli/terminal_text.h"
#include "compiler/compiler.h"
#include "compiler/site_plan.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/interrupt_watch.h"
#include "platform/shown_text.h"
#include "platform/work_dir.h"
#include "project/project_files.h"

namespace quorvex {
namespace {

// Only output is marked true, and it is the one whose value RunCompileCommand reads with Value;
// the others are merely asked for with Has. The names must match the strings passed to those
// calls.
constexpr OptionSpec kOptions[] = {{"output", true},    {"overwrite", false}, {"quiet", false},
                                   {"progress", false}, {"strict", false},    {"help", false}};

// Serves two outputs: --help writes the whole of it, and WriteCompileCommandLine takes the name
// and summary alone, so those two have to fit one line of a command list.
const ProjectCommandHelp kCompileHelp = {
    .name = "compile",
    .synopsis = "PROJECT.qvx... [--output PATH] [--overwrite] [--quiet | --progress] [--strict]",
    .summary = "compile projects into programs",
    .description =
        "Compiles each project in turn, as the desktop program's compile button does\n"
        "in a batch compile: the program named by the project's output file (WebExFile)\n"
        "is written anew, the viewer with the site behind it. A project that asks\n"
        "for a separate data file (WebSeperateData 1) gets the viewer alone as its\n"
        "program and the site in a data file beside it, named by the program's path\n"
        "with .dat appended (site gives site.dat, site.exe gives site.exe.dat);\n"
        "a new data file alone then updates the site. The project file keeps\n"
        "the date of the compile (LastCompiled); nothing else in it changes. Where\n"
        "the desktop program would ask, the compile fails with the question instead:\n"
        "when the output or its data file exists and the project's Overwrite is not\n"
        "1, and when the project names no output file. A program that would take\n"
        "the place of the project file or lie in the web directory is refused\n"
        "before anything is written. A start page that is not a file of the site\n"
        "(a relative one is named from the web directory) gets a warning: the\n"
        "program would open on a page it cannot find. The first project that\n"
        "fails ends the run.\n"
        "A file of the site that cannot be added (unreadable, a broken link, a link\n"
        "that leads out of the site, a pipe or device, ...) is passed over with a\n"
        "warning line on standard error, and counted.\n"
        "After each project a line tells the project, the program written, its\n"
        "entries, its size, the files passed over and the seconds taken; with a\n"
        "data file the line names it after the program and tells its size as well:\n"
        "\"PROJECT: PROGRAM and PROGRAM.dat (N entries, 16.6 MB, 2.1 kB of data,\n"
        "...)\". Sizes are in decimal units (B, kB, MB, GB). A second line tells how\n"
        "to open the program: \"Compiled NAME (SIZE). Run ./NAME to open it.\".\n"
        "A project that asks for an installation package\n"
        "(InstallFile 1) gets one too, made by the installer program of the\n"
        "support archive: SetupExe, else the program's path with -setup appended,\n"
        "with its archive in Setup.dat beside it for SetupSeperateData 1; the line\n"
        "then ends \"; installation package PACKAGE [and Setup.dat]\".\n"
        "Standard error tells the same as the desktop program's message at the end\n"
        "of a compile, a line each (unless --quiet): \"quorvexc: Program: PATH\n"
        "(SIZE)\", then the data file, the installation package and its data when\n"
        "they were made, and \"quorvexc: Folder: DIRECTORY\".\n"
        "Every file is written beside its place and put there only when all of\n"
        "them are complete: a compile that fails or is interrupted leaves the\n"
        "files of the last compile as they were, and nothing beside them.\n"
        "When standard error is a terminal it shows the progress: one line drawn\n"
        "over, with the compile's percentage (which follows the bytes written), the\n"
        "step, the files added out of the site's files and the file's path in the\n"
        "site (\"Adding files 512/1063 library/…/os.html\"), fitted to $COLUMNS or\n"
        "the terminal's width. Elsewhere (a pipe, a file, a log) it shows none unless\n"
        "--progress asks for it, as a plain line per step, per tenth of the files\n"
        "and per tenth of the percentage (\"Adding files 512/1063 48%\").\n"
        "The viewer and the default animation come from the support archive\n"
        "quorvex.dll beside the quorvex program.\n"
        "Every name in these lines and messages shows its control characters and\n"
        "bytes that are no UTF-8 escaped (\\x1b, \\n, \\u009b, \\xff): no file name\n"
        "can act on the terminal.\n",
    .options =
        "  --output PATH         write this program instead of the project's output\n"
        "                        file (one project only); the project keeps its own\n"
        "  --overwrite           replace an existing output without asking\n"
        "  --quiet               no progress and no line per project\n"
        "  --progress            show the progress on standard error also when it is\n"
        "                        no terminal, as plain lines\n"
        "  --strict              fail when a file of the site cannot be added or\n"
        "                        the start page is not a file of the site\n",
};

// The support archive's load as quorvexc does it: no pictures to show, no
// preview to point, and its message becomes the error.
class CliSupportPort final : public SupportPort {
 public:
  // Throws whatever the kind and buttons are, so no answer is ever returned and a mere notice ends
  // the call just as a question does.
  MessageAnswer Ask(MessageKind, std::string_view, std::string_view text, MessageButtons) override {
    throw std::runtime_error(std::string(text));
  }
  void LoadPagePicture(PagePicture, const std::string&) override {}
  void PointPreviewAt(const std::string&) override {}
  void DisableCompile() override {}
};

struct CompileOptions {
  // Empty means that the project's own output file stands. When set, RunCompileCommand has already
  // made it an absolute path.
  std::optional<std::string> output;
  bool overwrite = false;
  bool quiet = false;
  bool progress = false;  // plain lines also when standard error is no terminal
  bool strict = false;
};

// Where the progress goes and how it looks.
struct ProgressOutput {
  // Null means no progress; CompileProject then also spares itself counting the site's files.
  std::ostream* stream = nullptr;
  ProgressStyle style = ProgressStyle::kNone;
};

// The number of files the compile will add from the site; 0 when the site
// cannot be planned (the compile then tells why).
int SiteFileCount(const ProjectModel& model) {
  // The count only feeds the port's progress, so failing to get it must not end the run here.
  try {
    return static_cast<int>(
        PlanSite(model.Fields.web_dir, model.PagesForPasswords, model.PagePasswords).files.size());
  } catch (const std::exception&) {
    return 0;
  }
}

// How to start `program`: a path from the current directory ("./site") when
// it lies below it, else the whole path.
std::string RunCommandFor(const std::string& program) {
  // The comparison is on the text of the paths and does not follow links. From /work, the program
  // /work/out/site gives out/site and is shown as ./out/site, while /other/site gives
  // ../other/site and is shown whole.
  const std::filesystem::path relative =
      std::filesystem::path(program).lexically_relative(std::filesystem::current_path());
  // The first component is compared as a whole, so a directory named ..data still counts as lying
  // below. The leading ./ is needed because a shell looks up a bare name in its search path, not
  // in the current directory.
  if (!relative.empty() && *relative.begin() != "..") return ShellWord("./" + relative.string());
  return ShellWord(program);
}

// What one project's compile tells: its summary line, and the next step. The
// names in them are shown escaped.
std::string ProjectLines(const std::string& project, const CompileSummary& summary,
                         double seconds) {
  std::ostringstream line;
  line << ShownText(project) << ": " << ShownText(summary.output_path);
  // An empty path in the summary stands for a file that was not made, so its part of the line is
  // left out here and below.
  if (!summary.data_path.empty()) line << " and " << ShownText(summary.data_path);
  line << " (" << summary.entries << " entries, " << FormatSize(summary.bytes) << ", ";
  if (!summary.data_path.empty()) line << FormatSize(summary.data_bytes) << " of data, ";
  if (summary.passed_over > 0) line << summary.passed_over << " passed over, ";
  // One decimal place: 3.27 seconds is shown as 3.3 s.
  line << std::fixed << std::setprecision(1) << seconds << " s)";
  if (!summary.package_path.empty()) {
    line << "; installation package " << ShownText(summary.package_path);
    if (!summary.package_data_path.empty()) {
      line << " and " << ShownText(summary.package_data_path);
    }
  }
  // The size here is the program and its data file together: 2,000,000 and 500,000 bytes are told
  // as 2,500,000, where the first line gives them apart. The run command goes through ShellWord
  // instead of ShownText because it is meant to be typed into a shell.
  line << "\nCompiled " << ShownText(std::filesystem::path(summary.output_path).filename().string())
       << " (" << FormatSize(summary.bytes + summary.data_bytes) << "). Run "
       << RunCommandFor(summary.output_path) << " to open it.\n";
  return line.str();
}

// Compiles one project; returns its lines for the summary.
std::string CompileProject(const std::string& project, const CompileOptions& options,
                           const std::string& work_dir, const ProgramPlaces& places,
                           const ProgressOutput& progress, std::ostream& warnings) {
  if (!FileExists(project)) throw FileError("Cannot open " + project + ": no such file");
  // A steady clock keeps a change of the system time out of the figure. The time covers opening
  // the project and counting its files as well as the compile.
  const auto start = std::chrono::steady_clock::now();
  // Made anew for each project, so nothing of one compile carries over to the next. The model and
  // writer are declared before the objects that are given them and so are destroyed after them.
  ProjectModel model;
  TZipWriter zip;
  zip.PackLevel = kProgramPackLevel;
  CliProjectPort project_port;
  ProjectFiles files(model, zip, project_port, work_dir, places);
  files.Open(project);
  // Must follow Open, which loads the project into the model. Only the model in memory is changed
  // here.
  if (options.output) model.Fields.output_file = *options.output;

  CliCompilePort port(options.overwrite, progress.stream, progress.style, &warnings);
  port.Quiet = options.quiet;
  // Planning the whole site just for a count is extra work, so it is done only when progress is
  // shown and there is a directory to plan.
  if (progress.stream != nullptr && DirectoryExists(model.Fields.web_dir)) {
    port.SetSite(model.Fields.web_dir, SiteFileCount(model));
  }
  Compiler compiler(model, zip, port, work_dir);
  // The compiler is built with the port, so this hook can be set only once both exist. It holds
  // the compiler by reference and must not be called after this function ends.
  port.OnInterrupt = [&compiler] { compiler.RequestAbort(); };
  // The settings have to be in place before CompileBtnClick, which does the whole compile in one
  // call.
  compiler.BatchMode = true;
  compiler.Strict = options.strict;
  const std::optional<CompileSummary> summary = compiler.CompileBtnClick();
  // A compile without a summary becomes an exception, so it ends the run with the failure status
  // and the projects after it are not started.
  if (!summary) throw std::runtime_error("The compile was cancelled");
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  return ProjectLines(project, *summary, seconds.count());
}

}  // namespace

int RunCompileCommand(std::span<const std::string> args, std::istream&, std::ostream& out,
                      std::ostream& err, const ProgramFiles& files) {
  // Lives outside the try block so that the last handler can name the project at work. It stays
  // empty until the loop starts, so a missing support archive is reported without a project's
  // name.
  std::string current;
  try {
    // Drops the word compile itself; `args` must therefore hold at least that one word.
    const Arguments arguments = Arguments::Parse(args.subspan(1), kOptions);
    // Answered before the operands are checked, so that --help works without a project.
    if (arguments.Has("help")) {
      WriteProjectCommandHelp(kCompileHelp, out);
      return kExitOk;
    }
    const std::vector<std::string>& projects = arguments.Operands();
    if (projects.empty()) throw UsageError("missing PROJECT.qvx");
    // All operands are checked before the first compile: an empty third one is refused before two
    // programs have been written.
    for (const std::string& project : projects) {
      if (project.empty()) throw UsageError("PROJECT.qvx is empty");
    }
    CompileOptions options{.output = arguments.Value("output"),
                           .overwrite = arguments.Has("overwrite"),
                           .quiet = arguments.Has("quiet"),
                           .progress = arguments.Has("progress"),
                           .strict = arguments.Has("strict")};
    if (options.quiet && options.progress) {
      throw UsageError("--quiet and --progress exclude each other");
    }
    if (options.output) {
      // With several projects each program would take the place of the one before it.
      if (projects.size() > 1) throw UsageError("--output takes one project only");
      if (options.output->empty() || !IsOneLine(*options.output)) {
        throw UsageError("the value of --output is not a path");
      }
      // RunCommandFor measures the path from the absolute current directory; a relative path would
      // give it no result to shorten.
      options.output = AbsolutePath(*options.output);
    }
    // The line drawn over goes to the program's own standard error when it is
    // a terminal; plain lines go wherever `err` leads, when asked for.
    ProgressOutput progress;
    // A terminal gets the line drawn over even when --progress is given. If neither branch is
    // taken, the stream stays null and the style kNone.
    if (!options.quiet && IsTerminal(err)) {
      progress = {&err, ProgressStyle::kTerminal};
    } else if (options.progress) {
      progress = {&err, ProgressStyle::kLines};
    }

    // Ctrl-C aborts the compile as the Abort button does, so that the
    // working directory and any half-written output are removed.
    const InterruptWatch interrupt_watch;
    // The locals from the interrupt watch on are destroyed in reverse order, also when an
    // exception leaves the block: the working directory goes before the signatures, and the watch
    // goes last.
    const ScopedSignatures signatures(ProjectSignatures);
    const WorkDir work_dir;
    CliSupportPort support_port;
    const std::string& support_archive = files.support_archive;
    if (!FileExists(support_archive)) {
      throw std::runtime_error("Unable to compile as " + support_archive + " is missing");
    }
    // Loaded once, before the loop, because every project compiles with this same working
    // directory.
    LoadSupportArchive(support_archive, work_dir.Path(), support_port);
    for (const std::string& project : projects) {
      // Catches an interrupt between two projects; during a compile it reaches the compiler
      // through the port's OnInterrupt.
      if (InterruptWatch::Requested()) throw std::runtime_error("Interrupted");
      current = project;
      const std::string lines =
          CompileProject(project, options, work_dir.Path(), files.places, progress, err);
      // The text is complete before any of it is written, so a project that fails leaves nothing
      // on `out`. The flush shows each result at once, even through a pipe, instead of at the end
      // of a long run.
      if (!options.quiet) out << lines << std::flush;
    }
    return kExitOk;
  } catch (const UsageError& error) {
    // Wrong usage has its own exit status and points to the help, so a script can tell it from a
    // compile that failed.
    err << "quorvexc: " << MessageLine(error.what()) << " (see quorvexc compile --help)\n";
    return kExitUsage;
  } catch (const std::exception& error) {
    // The project's name is joined on before MessageLine, so name and message are both put through
    // it.
    err << "quorvexc: " << MessageLine((current.empty() ? "" : current + ": ") + error.what())
        << '\n';
    return kExitFailure;
  }
}

void WriteCompileCommandLine(std::ostream& out) {
  // The name is padded to 18 characters: compile takes 7 and gets 11 blanks, so the summary starts
  // in column 21 after the two leading spaces.
  out << "  " << std::left << std::setw(18) << kCompileHelp.name << kCompileHelp.summary << '\n';
}

}  // namespace quorvex
