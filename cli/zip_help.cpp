/*
 * Holds the help texts of the zip commands and lays them out. Each ZipCommandHelp carries what is
 * particular to its command, while paragraphs that commands share stand once in the unnamed
 * namespace. WriteCommandHelp joins the two for one command, and its flags choose the option
 * blocks; WriteZipHelp prints the short listing. The names are more than text: FindCommand
 * compares them with the word typed. Descriptions and blocks are wrapped by hand and end in a line
 * break, which both writers rely on.
 */
#include "cli/zip_help.h"

namespace quorvex {
namespace {

// Printed for password_file. kEncryptOption describes the same option for commands that write
// entries, so a command sets one of the two flags; with both, --password-file would be listed
// twice.
constexpr std::string_view kPasswordFileOption =
    "  --password-file FILE  the password of encrypted entries: the first line of\n"
    "                        FILE (a file or a pipe), without its line end\n";

// Printed for writes_entries. The range and the default are plain text here, while PackLevelOf
// decides what the add commands use, so the two must be changed together.
constexpr std::string_view kLevelOption =
    "  --level N             deflate level 1 to 9, or 0 to store without\n"
    "                        compression; 9 by default, the level at which the\n"
    "                        program writes its own archives\n";

// The cipher words have to agree with EntryCipherOf, which gets the value of --encryption from
// RunZipAdd and RunZipAddStream.
constexpr std::string_view kEncryptOption =
    "  --password-file FILE  encrypt the entries it writes with the password in\n"
    "                        the first line of FILE (a file or a pipe), without\n"
    "                        its line end\n"
    "  --encryption CIPHER   with --password-file: aes256 (the default; AES-256\n"
    "                        as 7-Zip and others write it) or zipcrypto (the\n"
    "                        traditional cipher, which is easily broken)\n";

// Mirrors kEveryCommandOptions and the three words that SignaturesNamed accepts. A set added there
// needs its line here and in the message of that function's UsageError.
constexpr std::string_view kCommonOptions =
    "  --signatures SET      the record signatures of ARCHIVE: standard (published\n"
    "                        ZIP), project (the default: project files, compiled\n"
    "                        programs) or support (the support archive)\n"
    "  --help                show this help and exit\n";

// Ends in one line break and no blank line, because the two writers go on differently after it:
// WriteCommandHelp adds a blank line, WriteZipHelp another sentence.
constexpr std::string_view kNames =
    "Entry names are written with \"/\". A NAME or PATTERN selects entries by their\n"
    "whole name, letter case ignored: \"*\" matches any run of characters, \"?\" one\n"
    "character, \"<abc>\" or \"<a-z>\" one of a set (\"<!abc>\" one not in it).\n"
    "Passwords are never taken from the command line.\n";

// The numbers repeat kExitOk, kExitFailure and kExitUsage by hand, so a change to those constants
// has to be made here as well.
constexpr std::string_view kExitStatus =
    "Exit status: 0 on success, 1 when the work fails (the reason on standard\n"
    "error), 2 on a usage error.\n";

}  // namespace

// The table in zip_commands.cpp points at these objects. A const at namespace scope is local to
// its file unless declared extern, so each one needs its declaration in the header. The
// initializers must follow the order of the struct's members, and those left out, such as the two
// flags here, keep their defaults.
const ZipCommandHelp kListHelp = {
    .name = "list",
    .synopsis = "ARCHIVE [--json]",
    .summary = "list the entries of an archive",
    .description =
        "Lists the entries of ARCHIVE in directory order, one line each, in fields\n"
        "separated by tabs: name, size, compressed size, method (\"stored\",\n"
        "\"deflated\" or \"method N\"; for an AES entry the method inside it),\n"
        "CRC-32 (8 lowercase hex digits; 0 for AES entries, which carry an\n"
        "authentication code instead), general purpose flags (\"0x\" and 4 hex\n"
        "digits) and time (local time, \"YYYY-MM-DD HH:MM:SS\"). On a terminal a\n"
        "name's control characters and bytes that are no UTF-8 show escaped (\\x1b,\n"
        "\\n, \\u009b, \\xff); a pipe or a file gets the names as they are.\n",
    .options =
        "  --json                a JSON array instead, one object per entry with the\n"
        "                        keys name, size, csize, method (a number), crc (8\n"
        "                        lowercase hex digits), flags (a number), encrypted\n"
        "                        (true or false), cipher (none, zipcrypto, aes128,\n"
        "                        aes192 or aes256), time and offset (where the\n"
        "                        entry's local header starts)\n",
};

// The flag affects the help alone. What the parser accepts stands in the row of Commands(), so
// "password-file" there and password_file here belong together: with just the row the option would
// work unlisted, with just the flag it would be listed and refused.
const ZipCommandHelp kTestHelp = {
    .name = "test",
    .synopsis = "ARCHIVE [--password-file FILE]",
    .summary = "check the data of every entry",
    .description =
        "Extracts every entry of ARCHIVE to nowhere and checks its CRC. Prints one\n"
        "line per entry that fails, \"NAME: reason\" (a name's control characters\n"
        "shown escaped), and nothing when all pass. An error that ends the reading,\n"
        "as in a truncated archive, fails the entry it happened in and leaves the\n"
        "entries after it untested. Exits with status 1 when any entry fails.\n",
    .password_file = true,
};

// The text leans on RunZipCat, which calls Flush on the target after a success and Discard when no
// entry was extracted. Its success test is a count above 0, hence "when nothing was extracted" and
// not "when an entry fails".
const ZipCommandHelp kCatHelp = {
    .name = "cat",
    .synopsis = "ARCHIVE NAME [--password-file FILE]",
    .summary = "write the data of an entry to standard output",
    .description =
        "Writes the data of the entry NAME to standard output, byte for byte; a\n"
        "pattern writes every entry it selects, one after another. The data is\n"
        "passed on in blocks as it unpacks, so an entry of any size takes little\n"
        "memory. Exits with status 1 when nothing was extracted: no such entry, a\n"
        "wrong or missing password, a bad CRC, an unsupported compression method.\n"
        "Nothing is written then, unless the entry is larger than 64 KiB: a bad CRC\n"
        "shows only at its end, after the blocks before it were written.\n",
    .password_file = true,
};

// These promises are settled in RunZipExtract: RecreateDirs for the directories, OverwriteMode for
// files that exist, and its catch block for a file cut short by an error. A change to those
// settings changes what this text may say.
const ZipCommandHelp kExtractHelp = {
    .name = "extract",
    .synopsis = "ARCHIVE DESTDIR [PATTERN...] [--password-file FILE]",
    .summary = "extract entries to files",
    .description =
        "Extracts the entries that the patterns select, or every entry when none\n"
        "is given, to files under DESTDIR. DESTDIR and the entries' directories are\n"
        "made as needed; files that exist are overwritten; nothing is written\n"
        "outside DESTDIR. Exits with status 1 when an entry could not be extracted\n"
        "or no entry matches; the file of an entry that failed is removed.\n",
    .password_file = true,
};

// The synopsis breaks its lines itself and indents them by six blanks, the depth at which
// WriteZipHelp puts the summary. The action words and their default repeat ActionNamed. --level,
// --password-file and --encryption are missing from .options because writes_entries brings them
// in. A name already taken is described as reported but not as a cause of status 1, which matches
// the callback in RunZipAdd.
const ZipCommandHelp kAddHelp = {
    .name = "add",
    .synopsis =
        "ARCHIVE FILE... [--root DIR] [--recurse] [--store-paths]\n"
        "      [--relative] [--action replace|update|freshen] [--level N]\n"
        "      [--password-file FILE [--encryption CIPHER]]",
    .summary = "add files from disk as entries",
    .description =
        "Adds files to ARCHIVE, which is made when it does not exist. A FILE is:\n"
        "  - a file; one named without \"/\" is looked for in the --root directory;\n"
        "  - a pattern, DIR/MASK, or MASK alone for the --root directory: the files\n"
        "    in DIR whose names MASK matches (\"site/*\", \"site/*.htm\"). A leading\n"
        "    \"|\" takes DIR's own files only, a leading \">\" its whole tree (\">site/*\");\n"
        "    without either, --recurse decides. Hidden files are added like any\n"
        "    other, but directories whose names begin with \".\" are never entered;\n"
        "  - a directory followed by \"/\": an entry for the directory itself.\n"
        "A directory named without \"/\" and without a pattern adds nothing. Quote\n"
        "patterns, so that the shell hands them over as they are.\n"
        "\n"
        "Prints \"added N entries\". A FILE that does not exist, a file that cannot be\n"
        "read and a file whose entry name another file has taken in this run are\n"
        "each reported on one line of standard error and left out; ARCHIVE is still\n"
        "written with the rest. Exits with status 1 when a FILE did not exist or a\n"
        "file could not be read. A program with an archive behind it (what assemble\n"
        "writes) is refused: add to its archive before it is assembled.\n",
    .options =
        "  --root DIR            where FILEs named without \"/\" are looked for, and\n"
        "                        for --relative where entry names start\n"
        "  --recurse             patterns without \"|\" or \">\" take whole trees\n"
        "  --store-paths         name each entry by the path of its file, less a\n"
        "                        leading \"/\"; without it, by the file's name alone\n"
        "  --relative            name entries by their paths below --root (paths\n"
        "                        outside it as --store-paths does); implies\n"
        "                        --store-paths and --recurse\n"
        "  --action ACTION       what becomes of an entry of ARCHIVE that a file has\n"
        "                        the name of: replace (the default) writes it anew\n"
        "                        from the file; update only when the file is newer\n"
        "                        than the entry; freshen as update, and no file\n"
        "                        without an entry is added\n",
    .writes_entries = true,
};

// All of its own options come from writes_entries, so .options is left out. There is no
// --store-paths to describe, since RunZipAddStream turns that on itself and NAME is kept with its
// directories.
const ZipCommandHelp kAddStreamHelp = {
    .name = "add-stream",
    .synopsis = "ARCHIVE NAME [--level N] [--password-file FILE [--encryption CIPHER]]",
    .summary = "store standard input as an entry",
    .description =
        "Stores all of standard input as the entry NAME, directories included\n"
        "(\"site/index.html\"), in place of an entry of that name. ARCHIVE is made\n"
        "when it does not exist. A program with an archive behind it (what assemble\n"
        "writes) is refused: add to its archive before it is assembled.\n",
    .writes_entries = true,
};

// Neither flag is set and the row in Commands() has no options, so just kCommonOptions is listed.
// The rule for patterns without a "/" is spelled out because it departs from kNames, which
// WriteCommandHelp prints further down the same page.
const ZipCommandHelp kRemoveHelp = {
    .name = "remove",
    .synopsis = "ARCHIVE NAME...",
    .summary = "take entries out of an archive",
    .description =
        "Takes the entries NAME... out of ARCHIVE. A NAME without wildcards is an\n"
        "entry's whole name. A pattern with a \"/\" is matched against whole names;\n"
        "unlike elsewhere, one without is matched against the last part of each\n"
        "name (\"*.txt\" removes \"docs/a.txt\" too). Exits with status 1 when no\n"
        "entry matches. A program with an archive behind it (what assemble writes)\n"
        "is refused: remove from its archive before it is assembled.\n",
};

// The output's name is not an operand, so the text has to explain it. RunZipAssemble gets it from
// ExecutableNameFor and prints it through ListedName, which is why it is escaped on a terminal and
// left as it is in a pipe.
const ZipCommandHelp kAssembleHelp = {
    .name = "assemble",
    .synopsis = "ARCHIVE STUB",
    .summary = "join an archive behind a program",
    .description =
        "Writes a self-contained program: the bytes of the program STUB unchanged,\n"
        "then every entry of ARCHIVE with its offsets counted from the start of the\n"
        "new file. The output is named after ARCHIVE, its extension replaced by\n"
        "\".EXE\" (\"site.zip\" gives \"site.EXE\"); it replaces any file of that\n"
        "name, may be executed, and the zip commands read it as an archive. Prints\n"
        "the output's path (escaped on a terminal, as zip list shows names). ARCHIVE\n"
        "stays as it was.\n",
};

// Puts the command's own options first and the common ones last. For add that gives its own, then
// --level, then the encryption block; for list, --json and then the common ones. --signatures is
// added to the usage line here, so a synopsis must not name it. A flag that is off contributes an
// empty string and leaves no gap.
void WriteCommandHelp(const ZipCommandHelp& command, std::ostream& out) {
  out << "Usage: quorvexc zip " << command.name << ' ' << command.synopsis
      << " [--signatures SET]\n\n"
      << command.description << "\nOptions:\n"
      << command.options << (command.password_file ? kPasswordFileOption : "")
      << (command.writes_entries ? kLevelOption : "")
      << (command.writes_entries ? kEncryptOption : "") << kCommonOptions << '\n'
      << kNames << '\n'
      << kExitStatus;
}

// Prints the commands in the order given, which from RunZip is that of the table. The pointers are
// read without a test, so none may be null.
void WriteZipHelp(std::span<const ZipCommandHelp* const> commands, std::ostream& out) {
  out << "Usage: quorvexc zip COMMAND ARCHIVE [ARGUMENTS] [--signatures SET]\n"
         "\n"
         "Looks inside archives of the program's format and edits them.\n"
         "\n"
         "Commands:\n";
  for (const ZipCommandHelp* command : commands) {
    // For list this gives "list ARCHIVE [--json]" and, indented on the next line, its summary.
    out << "  " << command->name << ' ' << command->synopsis << "\n      " << command->summary
        << '\n';
  }
  // The sentence about "COMMAND --help" follows kNames directly and so reads as the last line of
  // that paragraph; its own two line breaks then set off the exit statuses.
  out << "\nOptions of every command:\n"
      << kCommonOptions << '\n'
      << kNames << "Run 'quorvexc zip COMMAND --help' for the details of a command.\n\n"
      << kExitStatus;
}

}  // namespace quorvex
