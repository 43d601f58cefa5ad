#include "cli/compile_command.h"

#include <unistd.h>

#include <chrono>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "app/support_archive.h"
#include "archive/zip_writer.h"
#include "cli/arguments.h"
#include "cli/cli_project_port.h"
#include "cli/compile_cli_port.h"
#include "cli/project_help.h"
#include "cli/project_invocation.h"
#include "cli/quorvexc.h"
#include "cli/scoped_signatures.h"
#include "compiler/compiler.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/interrupt_watch.h"
#include "platform/work_dir.h"
#include "project/project_files.h"

namespace quorvex {
namespace {

// The level at which the program writes its own archives.
constexpr int kPackLevel = 9;

constexpr OptionSpec kOptions[] = {
    {"output", true}, {"overwrite", false}, {"quiet", false}, {"strict", false}, {"help", false}};

const ProjectCommandHelp kCompileHelp = {
    .name = "compile",
    .synopsis = "PROJECT.qvx... [--output PATH] [--overwrite] [--quiet] [--strict]",
    .summary = "compile projects into programs",
    .description =
        "Compiles each project in turn, as the window's compile button does in a\n"
        "batch compile: the program named by the project's output file (WebExFile)\n"
        "is written anew, the viewer with the site behind it. A project that asks\n"
        "for a separate data file (WebSeperateData 1) gets the viewer alone as its\n"
        "program and the site in a data file beside it, named by the program's path\n"
        "with .dat appended (site gives site.dat, site.exe gives site.exe.dat);\n"
        "a new data file alone then updates the site. The project file keeps\n"
        "the date of the compile (LastCompiled); nothing else in it changes. Where\n"
        "the window would ask, the compile fails with the question instead: when\n"
        "the output or its data file exists and the project's Overwrite is not 1,\n"
        "and when the project names no output file. The first project that fails\n"
        "ends the run.\n"
        "A file of the site that cannot be added (unreadable, a broken link, a link\n"
        "that leads out of the site, a pipe or device, ...) is passed over with a\n"
        "warning line on standard error, and counted.\n"
        "After each project a line tells the project, the program written, its\n"
        "entries, its size in bytes, the files passed over and the seconds taken;\n"
        "with a data file the line names it after the program and tells its size\n"
        "as well: \"PROJECT: PROGRAM and PROGRAM.dat (N entries, B bytes, D bytes\n"
        "of data, ...)\". A project that asks for an installation package\n"
        "(InstallFile 1) gets one too, made by the installer program of the\n"
        "support archive: SetupExe, else the program's path with -setup appended,\n"
        "with its archive in Setup.dat beside it for SetupSeperateData 1; the line\n"
        "then ends \"; installation package PACKAGE [and Setup.dat]\".\n"
        "On a terminal, standard error shows the progress. The viewer and the\n"
        "default animation come from the support archive quorvex.dll beside the\n"
        "quorvex program.\n",
    .options =
        "  --output PATH         write this program instead of the project's output\n"
        "                        file (one project only); the project keeps its own\n"
        "  --overwrite           replace an existing output without asking\n"
        "  --quiet               no progress and no line per project\n"
        "  --strict              fail when a file of the site cannot be added\n",
};

// The support archive's load as quorvexc does it: no pictures to show, no
// preview to point, and its message becomes the error.
class CliSupportPort final : public SupportPort {
 public:
  MessageAnswer Ask(MessageKind, std::string_view, std::string_view text, MessageButtons) override {
    throw std::runtime_error(OnOneLine(text));
  }
  void LoadPagePicture(PagePicture, const std::string&) override {}
  void PointPreviewAt(const std::string&) override {}
  void DisableCompile() override {}
};

struct CompileOptions {
  std::optional<std::string> output;
  bool overwrite = false;
  bool quiet = false;
  bool strict = false;
};

// Compiles one project; returns its line for the summary.
std::string CompileProject(const std::string& project, const CompileOptions& options,
                           const std::string& work_dir, const ProgramPlaces& places,
                           std::ostream* terminal, std::ostream& warnings) {
  if (!FileExists(project)) throw FileError("Cannot open " + project + ": no such file");
  const auto start = std::chrono::steady_clock::now();
  ProjectModel model;
  TZipWriter zip;
  zip.PackLevel = kPackLevel;
  CliProjectPort project_port;
  ProjectFiles files(model, zip, project_port, work_dir, places);
  files.Open(project);
  if (options.output) model.Fields.output_file = *options.output;

  CliCompilePort port(options.overwrite, terminal, &warnings);
  Compiler compiler(model, zip, port, work_dir);
  port.OnInterrupt = [&compiler] { compiler.RequestAbort(); };
  compiler.BatchMode = true;
  compiler.Strict = options.strict;
  const std::optional<CompileSummary> summary = compiler.CompileBtnClick();
  if (!summary) throw std::runtime_error("The compile was cancelled");
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::ostringstream line;
  line << project << ": " << summary->output_path;
  if (!summary->data_path.empty()) line << " and " << summary->data_path;
  line << " (" << summary->entries << " entries, " << summary->bytes << " bytes, ";
  if (!summary->data_path.empty()) line << summary->data_bytes << " bytes of data, ";
  if (summary->passed_over > 0) line << summary->passed_over << " passed over, ";
  line << std::fixed << std::setprecision(1) << seconds.count() << " s)";
  if (!summary->package_path.empty()) {
    line << "; installation package " << summary->package_path;
    if (!summary->package_data_path.empty()) line << " and " << summary->package_data_path;
  }
  return line.str();
}

}  // namespace

int RunCompileCommand(std::span<const std::string> args, std::istream&, std::ostream& out,
                      std::ostream& err, const ProgramFiles& files) {
  std::string current;
  try {
    const Arguments arguments = Arguments::Parse(args.subspan(1), kOptions);
    if (arguments.Has("help")) {
      WriteProjectCommandHelp(kCompileHelp, out);
      return kExitOk;
    }
    const std::vector<std::string>& projects = arguments.Operands();
    if (projects.empty()) throw UsageError("missing PROJECT.qvx");
    for (const std::string& project : projects) {
      if (project.empty()) throw UsageError("PROJECT.qvx is empty");
    }
    CompileOptions options{.output = arguments.Value("output"),
                           .overwrite = arguments.Has("overwrite"),
                           .quiet = arguments.Has("quiet"),
                           .strict = arguments.Has("strict")};
    if (options.output) {
      if (projects.size() > 1) throw UsageError("--output takes one project only");
      if (options.output->empty() || !IsOneLine(*options.output)) {
        throw UsageError("the value of --output is not a path");
      }
      options.output = AbsolutePath(*options.output);
    }
    std::ostream* terminal =
        !options.quiet && &err == &std::cerr && isatty(STDERR_FILENO) ? &err : nullptr;

    // Ctrl-C aborts the compile as the Abort button does, so that the
    // working directory and any half-written output are removed.
    const InterruptWatch interrupt_watch;
    const ScopedSignatures signatures(ProjectSignatures);
    const WorkDir work_dir;
    CliSupportPort support_port;
    const std::string& support_archive = files.support_archive;
    if (!FileExists(support_archive)) {
      throw std::runtime_error("Unable to compile as " + support_archive + " is missing");
    }
    LoadSupportArchive(support_archive, work_dir.Path(), support_port);
    for (const std::string& project : projects) {
      if (InterruptWatch::Requested()) throw std::runtime_error("Interrupted");
      current = project;
      const std::string line =
          CompileProject(project, options, work_dir.Path(), files.places, terminal, err);
      if (!options.quiet) out << line << '\n' << std::flush;
    }
    return kExitOk;
  } catch (const UsageError& error) {
    err << "quorvexc: " << error.what() << " (see quorvexc compile --help)\n";
    return kExitUsage;
  } catch (const std::exception& error) {
    err << "quorvexc: " << (current.empty() ? "" : current + ": ") << OnOneLine(error.what())
        << '\n';
    return kExitFailure;
  }
}

void WriteCompileCommandLine(std::ostream& out) {
  out << "  " << std::left << std::setw(16) << kCompileHelp.name << kCompileHelp.summary << '\n';
}

}  // namespace quorvex
