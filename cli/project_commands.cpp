#include "cli/project_commands.h"

#include <algorithm>
#include <iomanip>
#include <vector>

#include "app/pack_level.h"
#include "archive/scoped_signatures.h"
#include "archive/zip_writer.h"
#include "cli/arguments.h"
#include "cli/cli_project_port.h"
#include "cli/project_help.h"
#include "cli/project_invocation.h"
#include "cli/quorvexc.h"
#include "cli/terminal_text.h"
#include "platform/interrupt_watch.h"
#include "platform/work_dir.h"

namespace quorvex {
namespace {

constexpr OptionSpec kHelpOption = {"help", false};

struct ProjectCommand {
  const ProjectCommandHelp* help = nullptr;
  std::vector<OptionSpec> options;  // besides --help
  std::vector<std::string_view> operands;
  bool more_operands = false;  // the last operand may repeat
  void (*run)(const ProjectInvocation&) = nullptr;
};

const std::vector<ProjectCommand>& Commands() {
  static const std::vector<ProjectCommand> commands = {
      {&kNewHelp,
       {{"web-dir", true}, {"start-page", true}, {"title", true}, {"output", true}},
       {"PROJECT.qvx"},
       false,
       RunProjectNew},
      {&kShowHelp, {{"json", false}}, {"PROJECT.qvx"}, false, RunProjectShow},
      {&kSetHelp, {{"force", false}}, {"PROJECT.qvx", "KEY=VALUE"}, true, RunProjectSet},
      {&kProtectHelp, {{"password-file", true}}, {"PROJECT.qvx", "PAGE"}, false, RunProjectProtect},
      {&kUnprotectHelp, {}, {"PROJECT.qvx", "PAGE"}, false, RunProjectUnprotect},
      {&kSitePasswordHelp,
       {{"off", false}, {"password-file", true}},
       {"PROJECT.qvx"},
       false,
       RunProjectSitePassword},
      {&kInstallPasswordHelp,
       {{"clear", false}, {"password-file", true}},
       {"PROJECT.qvx"},
       false,
       RunProjectInstallPassword},
      // The icon file is left out with --clear.
      {&kIconHelp, {{"clear", false}}, {"PROJECT.qvx"}, true, RunProjectIcon},
  };
  return commands;
}

const ProjectCommand* FindCommand(std::string_view name) {
  const auto& commands = Commands();
  const auto found = std::find_if(commands.begin(), commands.end(),
                                  [&](const ProjectCommand& c) { return c.help->name == name; });
  return found == commands.end() ? nullptr : &*found;
}

void CheckOperands(const ProjectCommand& command, const std::vector<std::string>& operands) {
  if (operands.size() < command.operands.size()) {
    throw UsageError("missing " + std::string(command.operands[operands.size()]));
  }
  if (operands.size() > command.operands.size() && !command.more_operands) {
    // An operand too many of a command that reads a password may be that
    // password: it is not repeated.
    if (command.help->reads_password) {
      throw UsageError("too many operands; passwords are never taken from the command line");
    }
    throw UsageError("unexpected operand '" + operands[command.operands.size()] + "'");
  }
  for (size_t i = 0; i < command.operands.size(); ++i) {
    if (operands[i].empty()) throw UsageError(std::string(command.operands[i]) + " is empty");
  }
}

// Runs the command on a project model of its own, as the window's project
// operations do, in a working directory that goes when the command ends.
// Ctrl-C and SIGTERM stop it in order: the reading or writing run in hand is
// cancelled (the project file stays as it was), and the working directory
// goes as on any other failure.
void RunWithProject(const ProjectCommand& command, const Arguments& arguments, std::istream& in,
                    std::ostream& out, const ProgramPlaces& places) {
  const InterruptWatch interrupt_watch;
  const ScopedSignatures signatures(ProjectSignatures);
  const WorkDir work_dir;
  ProjectModel model;
  TZipWriter zip;
  zip.PackLevel = kProgramPackLevel;
  zip.PumpMessages = [&zip] {
    if (InterruptWatch::Requested()) zip.RequestCancel();
  };
  CliProjectPort port;
  ProjectFiles files(model, zip, port, work_dir.Path(), places);
  command.run(ProjectInvocation{arguments, in, out, model, files});
}

}  // namespace

bool IsProjectCommand(std::string_view name) { return FindCommand(name) != nullptr; }

int RunProjectCommand(std::span<const std::string> args, std::istream& in, std::ostream& out,
                      std::ostream& err, const ProgramFiles& files) {
  const ProjectCommand& command = *FindCommand(args.front());
  std::vector<OptionSpec> accepted = command.options;
  accepted.push_back(kHelpOption);
  try {
    const Arguments arguments = Arguments::Parse(args.subspan(1), accepted);
    if (arguments.Has("help")) {
      WriteProjectCommandHelp(*command.help, out);
      return kExitOk;
    }
    CheckOperands(command, arguments.Operands());
    RunWithProject(command, arguments, in, out, files.places);
    return kExitOk;
  } catch (const UsageError& error) {
    err << "quorvexc: " << MessageLine(error.what()) << " (see quorvexc " << command.help->name
        << " --help)\n";
    return kExitUsage;
  } catch (const std::exception& error) {
    err << "quorvexc: " << MessageLine(error.what()) << '\n';
    return kExitFailure;
  }
}

void WriteProjectCommandList(std::ostream& out) {
  for (const ProjectCommand& command : Commands()) {
    out << "  " << std::left << std::setw(18) << command.help->name << command.help->summary
        << '\n';
  }
}

}  // namespace quorvex
