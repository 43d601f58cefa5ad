#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace quorvex {

// What "--help" tells about a zip command. Texts are lines ending with "\n".
struct ZipCommandHelp {
  std::string_view name;
  std::string_view synopsis;     // operands and the command's own options
  std::string_view summary;      // a few words for command lists, no line end
  std::string_view description;  // what it does
  // The command's own options besides --password-file, --level and those of
  // every command.
  std::string_view options = {};
  bool password_file = false;   // takes --password-file to read encrypted entries
  bool writes_entries = false;  // takes --level, and --password-file to encrypt
};

extern const ZipCommandHelp kListHelp;
extern const ZipCommandHelp kTestHelp;
extern const ZipCommandHelp kCatHelp;
extern const ZipCommandHelp kExtractHelp;
extern const ZipCommandHelp kAddHelp;
extern const ZipCommandHelp kAddStreamHelp;
extern const ZipCommandHelp kRemoveHelp;
extern const ZipCommandHelp kAssembleHelp;

// "quorvexc zip COMMAND --help".
void WriteCommandHelp(const ZipCommandHelp& command, std::ostream& out);
// "quorvexc zip --help", listing `commands`.
void WriteZipHelp(std::span<const ZipCommandHelp* const> commands, std::ostream& out);

}  // namespace quorvex
