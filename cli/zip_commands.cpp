/*
 * Runs the zip commands from one table. RunZip finds the row for the first word and gives the
 * remaining words to RunCommand, which parses options, checks operands, installs the signature set
 * and calls the row's function. Commands report failure by throwing, and RunCommand turns that
 * into a message and an exit status. The help listings walk the same table, so a new command needs
 * its row in Commands().
 */
#include "cli/zip_commands.h"

#include <algorithm>
#include <iomanip>
#include <string_view>
#include <vector>

#include "archive/scoped_signatures.h"
#include "archive/signatures.h"
#include "cli/arguments.h"
#include "cli/quorvexc.h"
#include "cli/terminal_text.h"
#include "cli/zip_help.h"
#include "cli/zip_invocation.h"

namespace quorvex {
namespace {

// The bool tells whether the option takes a value. RunCommand appends these two to the options of
// the row.
constexpr OptionSpec kEveryCommandOptions[] = {{"signatures", true}, {"help", false}};

// The operand names serve the "missing" message, and their number is the least the command takes.
struct ZipCommand {
  const ZipCommandHelp* help = nullptr;
  std::vector<OptionSpec> options;  // besides kEveryCommandOptions
  std::vector<std::string_view> operands;
  bool more_operands = false;  // the last operand may repeat
  void (*run)(const ZipInvocation&) = nullptr;
};

// Built on first use and constant from then on, so the pointers that FindCommand returns stay good
// until the program ends.
const std::vector<ZipCommand>& Commands() {
  static const std::vector<ZipCommand> commands = {
      {&kListHelp, {{"json", false}}, {"ARCHIVE"}, false, RunZipList},
      {&kTestHelp, {{"password-file", true}}, {"ARCHIVE"}, false, RunZipTest},
      {&kCatHelp, {{"password-file", true}}, {"ARCHIVE", "NAME"}, false, RunZipCat},
      {&kExtractHelp, {{"password-file", true}}, {"ARCHIVE", "DESTDIR"}, true, RunZipExtract},
      {&kAddHelp,
       {{"root", true},
        {"recurse", false},
        {"store-paths", false},
        {"relative", false},
        {"action", true},
        {"level", true},
        {"password-file", true},
        {"encryption", true}},
       {"ARCHIVE", "FILE"},
       true,
       RunZipAdd},
      {&kAddStreamHelp,
       {{"level", true}, {"password-file", true}, {"encryption", true}},
       {"ARCHIVE", "NAME"},
       false,
       RunZipAddStream},
      {&kRemoveHelp, {}, {"ARCHIVE", "NAME"}, true, RunZipRemove},
      {&kAssembleHelp, {}, {"ARCHIVE", "STUB"}, false, RunZipAssemble},
  };
  return commands;
}

const ZipCommand* FindCommand(std::string_view name) {
  const auto& commands = Commands();
  const auto found = std::find_if(commands.begin(), commands.end(),
                                  [&](const ZipCommand& c) { return c.help->name == name; });
  return found == commands.end() ? nullptr : &*found;
}

void CheckOperands(const ZipCommand& command, const std::vector<std::string>& operands) {
  if (operands.size() < command.operands.size()) {
    // The first operand not given is the one named: "extract a.zip" has one of two, so index 1
    // gives "missing DESTDIR".
    throw UsageError("missing " + std::string(command.operands[operands.size()]));
  }
  if (operands.size() > command.operands.size() && !command.more_operands) {
    throw UsageError("unexpected operand '" + operands[command.operands.size()] + "'");
  }
}

SignatureSet SignaturesNamed(const std::optional<std::string>& name) {
  if (!name || *name == "project") return ProjectSignatures;
  if (*name == "standard") return StandardSignatures;
  if (*name == "support") return SupportSignatures;
  throw UsageError("--signatures takes standard, project or support, not '" + *name + "'");
}

int UsageFailure(std::ostream& err, const std::string& message, const std::string& help) {
  err << "quorvexc: " << MessageLine(message) << " (see " << help << ")\n";
  return kExitUsage;
}

int RunCommand(const ZipCommand& command, std::span<const std::string> args, std::istream& in,
               std::ostream& out, std::ostream& err) {
  std::vector<OptionSpec> accepted = command.options;
  accepted.insert(accepted.end(), std::begin(kEveryCommandOptions), std::end(kEveryCommandOptions));
  std::string archive;  // once the command line is known good
  try {
    const Arguments arguments = Arguments::Parse(args, accepted);
    // Asked before CheckOperands, so that --help works without an ARCHIVE.
    if (arguments.Has("help")) {
      WriteCommandHelp(*command.help, out);
      return kExitOk;
    }
    CheckOperands(command, arguments.Operands());
    archive = arguments.Operands().front();
    // A named object, so that the set stays installed until run has returned or thrown.
    const ScopedSignatures signatures(SignaturesNamed(arguments.Value("signatures")));
    command.run(ZipInvocation{arguments, in, out, err});
    return kExitOk;
  } catch (const ReportedFailure&) {
    // The command has already told its failures itself, so nothing is added here.
    return kExitFailure;
  } catch (const UsageError& error) {
    return UsageFailure(err, error.what(),
                        "quorvexc zip " + std::string(command.help->name) + " --help");
  } catch (const std::exception& error) {
    // Every failure names the archive it is about.
    std::string message = error.what();
    // While archive is still empty, find succeeds at 0 and the message goes out unchanged. Later,
    // "a.zip" and "Cannot read standard input" become "a.zip: Cannot read standard input".
    if (message.find(archive) == std::string::npos) message = archive + ": " + message;
    err << "quorvexc: " << MessageLine(message) << '\n';
    return kExitFailure;
  }
}

}  // namespace

int RunZip(std::span<const std::string> args, std::istream& in, std::ostream& out,
           std::ostream& err) {
  if (args.empty()) return UsageFailure(err, "missing zip command", "quorvexc zip --help");
  const std::string& first = args.front();
  if (first == "--help" || first == "-h") {
    std::vector<const ZipCommandHelp*> helps;
    for (const ZipCommand& command : Commands()) helps.push_back(command.help);
    WriteZipHelp(helps, out);
    return kExitOk;
  }
  const ZipCommand* command = FindCommand(first);
  if (command == nullptr) {
    return UsageFailure(
        err, (first.starts_with("-") ? "unknown option '" : "unknown zip command '") + first + "'",
        "quorvexc zip --help");
  }
  return RunCommand(*command, args.subspan(1), in, out, err);
}

void WriteZipCommandList(std::ostream& out) {
  // The width applies to the name alone, so "list" is followed by ten blanks. A name of 14 letters
  // or more would touch its summary.
  for (const ZipCommand& command : Commands()) {
    out << "  zip " << std::left << std::setw(14) << command.help->name << command.help->summary
        << '\n';
  }
}

}  // namespace quorvex
