/*
 * Supplies the wording of quorvexc's project commands as constant records and prints one of them
 * as a help page. Commands() in cli/project_commands.cpp points at these records, so they do more
 * than document: the name selects the command, the summary goes into the command list, and
 * reads_password changes both the help page and the error for surplus operands. Texts common to
 * the commands are kept once, in private constants, and joined to a record's own texts when
 * printed. Nothing here checks the words against the code that runs, so a change of options,
 * limits or messages there needs the same change here.
 */
#include "cli/project_help.h"

namespace quorvex {
namespace {

// Printed after the command's own options when its record sets reads_password. The option is
// accepted through the "password-file" entry in Commands(), so flag and entry have to go together:
// with the flag alone the help would offer an option that the table lacks. Pipes work as FILE
// because ReadPasswordFile reads forward one byte at a time and never seeks.
constexpr std::string_view kPasswordFileOption =
    "  --password-file FILE  the password: the first line of FILE, without its line\n"
    "                        end (FILE may be a pipe: <(command), /dev/stdin).\n"
    "                        Without this option the password is asked for\n"
    "                        twice, not shown, when standard input is a terminal\n"
    "                        (the two must match), else it is the first line of\n"
    "                        standard input\n";

// Goes last in the option list of each command. RunProjectCommand adds "help" to the accepted
// options itself, so neither Commands() nor a record's options should list it again.
constexpr std::string_view kHelpOption = "  --help                show this help and exit\n";

// Appears on the page of each project command, so a change to this wording has to hold for all of
// them, new and show included.
constexpr std::string_view kNotes =
    "PROJECT.qvx is a project file, readable and writable by its owner only. Every\n"
    "command but new needs an existing one; those that change it save it in place.\n"
    "Passwords are never taken from the command line and never shown.\n";

// The numbers mirror RunProjectCommand: a normal return or --help gives kExitOk, a UsageError
// kExitUsage, and another std::exception kExitFailure. An error that a command should report with
// status 2 therefore has to be thrown as a UsageError.
constexpr std::string_view kExitStatus =
    "Exit status: 0 on success, 1 when the work fails (the reason on standard\n"
    "error), 2 on a usage error.\n";

}  // namespace

// The extern declaration in the header gives this const object external linkage, which Commands()
// needs to take its address. The synopsis has no line end of its own, since the writer adds it,
// and its second line is indented to read as a continuation of "Usage:". The 200 bytes in the
// description are typed by hand and have to follow kMostPageTitleBytes in cli/page_title.h, as the
// 32 kB have to follow the limit described there.
const ProjectCommandHelp kNewHelp = {
    .name = "new",
    .synopsis =
        "PROJECT.qvx [--web-dir DIR] [--start-page FILE] [--title TEXT]\n"
        "      [--output PATH]",
    .summary = "make a new project file",
    .description =
        "Makes the project file PROJECT.qvx, which must not exist yet, as the desktop\n"
        "program starts a new project: with the settings, icon, links, animation and\n"
        "licence of the defaults file quorvex.def beside the quorvex program when\n"
        "there is one, else with the viewer flags AllowFind, AllowSearch, AllowPrint,\n"
        "AllowHome, AllowMenu, Maximize, AllowMail, AllowSource and AllowFavorites\n"
        "set to 1. The options fill the project's fields; a relative DIR, FILE or\n"
        "PATH is taken from the current directory. DIR must be an existing directory\n"
        "and FILE an existing file that lies inside it, links and \"..\" followed;\n"
        "otherwise nothing is made. Without --start-page, DIR's index.html is the\n"
        "start page when it has one (\"Start page: PATH (found)\" tells so); without\n"
        "--title, the title is the text of the start page's first <title> when it\n"
        "ends within the page's first 32 kB, blanks run together, control\n"
        "characters left out and cut to 200 bytes (\"Title: TEXT (from the start\n"
        "page)\" tells so). Ends with a line telling the next step:\n"
        "\"Created PROJECT.qvx. Next: quorvexc compile PROJECT.qvx\", or the 'quorvexc\n"
        "set' of the fields a compile still needs.\n",
    .options =
        "  --web-dir DIR         the directory that holds the web site (WebDir)\n"
        "  --start-page FILE     the page shown first (StartPage)\n"
        "  --title TEXT          the title of the compiled program (Title)\n"
        "  --output PATH         the program that the compile writes (WebExFile)\n",
};

// The doubled backslashes make the help print \x1b, \n and the others as visible text; a single
// one would put the control character itself on the terminal. The JSON key names are spelled out
// here because they are what a reader of the output has to look up, so renaming one means changing
// this text too.
const ProjectCommandHelp kShowHelp = {
    .name = "show",
    .synopsis = "PROJECT.qvx [--json]",
    .summary = "show the fields, settings, icon, links and protected pages",
    .description =
        "Shows the project's fields, the date of its last compile, its icon and\n"
        "licence, every setting in the order of the file, the link buttons and the\n"
        "protected pages: a line each for \"Web directory:\", \"Start page:\",\n"
        "\"Title:\", \"Output file:\" and \"Last compiled:\" (\"Unknown\" before the\n"
        "first compile) with its value; \"Icon:\" (\"the default icon\", or \"the\n"
        "project's own, N bytes\", with \", not used (CustomIcon is not 1)\" when the\n"
        "compiled program does not show it); \"Licence:\" (\"the default licence\" or\n"
        "\"the project's own, N bytes\"); then \"Settings:\" and a line \"  NAME=VALUE\"\n"
        "per setting (LicencePath left out: it names a copy that is gone when the\n"
        "command ends), \"Link buttons:\" and a line \"  CAPTION -> TARGET\" per\n"
        "button, and \"Protected pages:\" and a line \"  PAGE (password ***)\" per\n"
        "page. An empty list shows \"(none)\". The values\n"
        "of WebPassword and InstPasswordStr show as \"***\". On a terminal, control\n"
        "characters and bytes that are no UTF-8 in the values show escaped (\\x1b,\n"
        "\\n, \\u009b, \\xff); a pipe or a file gets them as they are.\n",
    .options =
        "  --json                a JSON object instead, with the keys web_dir,\n"
        "                        start_page, title, output, last_compiled (null\n"
        "                        before the first compile), icon (null for the\n"
        "                        default one, else an object with the keys bytes and\n"
        "                        used), licence (null for the default one, else an\n"
        "                        object with the key bytes), settings (an array of\n"
        "                        objects with the keys name and value, in the order\n"
        "                        of the file), link_buttons (an array of objects\n"
        "                        with the keys caption and target) and\n"
        "                        protected_pages (an array of the pages' paths)\n",
};

// "KEY=VALUE..." corresponds to the table's last operand being allowed to repeat. "quorvexc set
// p.qvx" has one operand where two are required, so CheckOperands refuses it with "missing
// KEY=VALUE" and status 2. The two statuses named for refused assignments depend on the kind of
// exception: a UsageError for an unknown key or a malformed value, another exception for a path
// problem.
const ProjectCommandHelp kSetHelp = {
    .name = "set",
    .synopsis = "PROJECT.qvx KEY=VALUE... [--force]",
    .summary = "change settings of a project",
    .description =
        "Sets the settings KEY=VALUE... in the order given and saves the project. A\n"
        "KEY names a setting, letter case ignored, and is stored in the spelling the\n"
        "program writes it ('set p.qvx allowfind=1' stores AllowFind=1): one that\n"
        "exists keeps its place, a new one goes at the end; a key set with --force\n"
        "keeps the spelling typed. An empty VALUE removes the setting. WebDir,\n"
        "StartPage, Title and WebExFile are the project's fields; a relative path\n"
        "given to WebDir, StartPage, WebExFile, SetupExe or LicencePath is taken\n"
        "from the current directory. Keys and values are one line each.\n"
        "\n"
        "Each value must fit its key: the flags (InstallFile, WebSeperateData,\n"
        "Overwrite, TimeOut, CustomAVI, CustomIcon, the Allow... keys, Maximize,\n"
        "ProvideLinks, EncryptWholeSite, SetupSeperateData, UserDetails, ShowLicence,\n"
        "EncryptInstall) take 0 or 1; Days a whole number from 1 to 36500; DestDir\n"
        "'Program Files', 'Desktop', 'Windows' or 'Setup Directory'; WebDir an\n"
        "existing directory; StartPage an existing file inside WebDir (links and\n"
        "\"..\" followed); LicencePath an existing file, whose text the project\n"
        "keeps (the licence an installation package shows). Title, ExpiryContact,\n"
        "ProgramDir, MailAddr, WebExFile and SetupExe take any text. An unknown KEY\n"
        "is refused with the known key nearest to it, unless --force is given.\n"
        "When any assignment is refused nothing is saved: exit status 2 for an\n"
        "unknown key or a value of the wrong form, 1 for a path that is not there\n"
        "or a start page outside the web directory. Ends with a line telling what\n"
        "changed: \"Set AllowFind=1 and Days=30, removed Title, in PROJECT.qvx\".\n"
        "\n"
        "Passwords are not set this way: WebPassword is set by 'quorvexc\n"
        "site-password' and InstPasswordStr by 'quorvexc install-password'.\n",
    .options =
        "  --force               set keys this version does not know, their values\n"
        "                        unchecked\n",
};

// Has no options text, as --password-file comes in through reads_password. That flag also guards
// the error message: "quorvexc protect p.qvx a.html secret" has three operands for two places, and
// CheckOperands then reports too many operands without repeating "secret". Clearing the flag would
// make the message quote that word.
const ProjectCommandHelp kProtectHelp = {
    .name = "protect",
    .synopsis = "PROJECT.qvx PAGE [--password-file FILE]",
    .summary = "protect a page with a password",
    .description =
        "Protects the page PAGE with a password and saves the project. PAGE is the\n"
        "page's path, a relative one taken from the current directory; resolved\n"
        "(symbolic links, \"..\"), it must lie within the resolved web directory\n"
        "(WebDir), which every page does while the project has none, and it is\n"
        "listed as WebDir followed by its path within it. The page need not exist\n"
        "yet. A page protected already, in any letter case, takes the new password\n"
        "and keeps its first spelling. The password may not be empty, made only of\n"
        "blanks or longer than 1024 bytes. Ends with the line \"Password of PAGE set\n"
        "in PROJECT.qvx\" (\"changed\" for a page protected already); the password\n"
        "itself is never shown.\n",
    .reads_password = true,
};

// Leaves options and reads_password at their defaults, so the page lists --help alone and a
// surplus operand is quoted in the error. Status 1 for a page that is not protected requires an
// exception other than UsageError.
const ProjectCommandHelp kUnprotectHelp = {
    .name = "unprotect",
    .synopsis = "PROJECT.qvx PAGE",
    .summary = "remove a page and its password from the protected pages",
    .description =
        "Removes the page PAGE and its password from the protected pages, letter\n"
        "case ignored, and saves the project. PAGE is looked for as a path from the\n"
        "current directory, and then as it is given. Ends with the line \"Password of\n"
        "PAGE removed in PROJECT.qvx: the page is no longer protected\". Exits with\n"
        "status 1 when it is not protected.\n",
};

// Describes just --off in options; adding --password-file here would print it twice. The 1024
// bytes are a tighter limit than that of ReadPasswordFile, which accepts a first line of up to
// kMaxPasswordLineBytes, 4096: a line of 2000 bytes gets through that function, so the smaller
// limit cannot rest on it.
const ProjectCommandHelp kSitePasswordHelp = {
    .name = "site-password",
    .synopsis = "PROJECT.qvx [--off] [--password-file FILE]",
    .summary = "set or remove the password of the whole site",
    .description =
        "Protects the whole site with a password, which may not be empty, made only\n"
        "of blanks or longer than 1024 bytes: sets WebPassword to it and\n"
        "EncryptWholeSite to 1, and saves the project. Pages protected on their own\n"
        "keep their passwords. Ends with a line that says whether the password was\n"
        "set, changed or removed, never the password: \"Password of the whole site\n"
        "set in PROJECT.qvx: EncryptWholeSite=1\".\n",
    .options =
        "  --off                 remove the password of the whole site instead: sets\n"
        "                        EncryptWholeSite to 0 and removes WebPassword\n",
    .reads_password = true,
};

// WriteProjectCommandList pads names to 18 columns. This one takes 16 and leaves two blanks before
// the summary; a name of 18 characters or more would run into its summary, so a longer command
// needs a wider column there.
const ProjectCommandHelp kInstallPasswordHelp = {
    .name = "install-password",
    .synopsis = "PROJECT.qvx [--clear] [--password-file FILE]",
    .summary = "set or remove the password of the installation package",
    .description =
        "Sets the password of the installation package (InstPasswordStr), which may\n"
        "not be empty, made only of blanks or longer than 1024 bytes, and saves the\n"
        "project. With EncryptInstall 1 ('quorvexc set PROJECT.qvx EncryptInstall=1')\n"
        "the package is encrypted with it, and only this password installs it. Ends\n"
        "with a line that says whether the password was set, changed or removed,\n"
        "never the password: \"Password of the installation package set in\n"
        "PROJECT.qvx\".\n",
    .options =
        "  --clear               remove the password of the installation package\n"
        "                        instead\n",
    .reads_password = true,
};

// The parentheses offer a file or --clear, but CheckOperands does not decide between them: the
// table requires PROJECT.qvx alone and lets further operands follow, so that --clear can come
// without a file. A call with neither, or with both, passes that check and reaches RunProjectIcon.
const ProjectCommandHelp kIconHelp = {
    .name = "icon",
    .synopsis = "PROJECT.qvx (ICON.ico | PICTURE.png | --clear)",
    .summary = "set or remove the icon of the compiled program",
    .description =
        "Takes the icon file ICON.ico or the PNG picture PICTURE.png (up to 1 MB) as\n"
        "the icon of the compiled program's window and of the launcher its\n"
        "installation package makes, sets CustomIcon to 1, and saves the project.\n"
        "An icon file of bitmaps is kept as it is. A PNG picture, or an icon file\n"
        "that holds PNG pictures (which not every desktop reads), is made into a\n"
        "32x32 icon as the desktop program's Fetch Icon makes it: the picture best\n"
        "for that size, scaled smoothly with its proportions and transparency. A\n"
        "file that is neither, an icon file whose pictures lie outside it, or a\n"
        "picture that cannot be read is refused. Ends with the line \"Icon set in\n"
        "PROJECT.qvx to FILE, CustomIcon=1\" (\"changed\" when the project had an\n"
        "icon of its own, \"removed\" with --clear; \" (made a 32x32 icon of it)\"\n"
        "after FILE when it was made anew).\n",
    .options = "  --clear               remove the project's icon: the default one shows\n",
};

// Called by RunProjectCommand before the operands are checked and before a project model or
// working directory is made, so "quorvexc protect --help" works without naming a project.
void WriteProjectCommandHelp(const ProjectCommandHelp& command, std::ostream& out) {
  // The blank lines between the parts rely on how the texts end: description, options and the
  // shared constants bring their own "\n", the synopsis does not. A text without its final "\n"
  // would join the next heading or option to its last line. An empty options text prints nothing,
  // so "Options:" is then followed directly by the shared entries.
  out << "Usage: quorvexc " << command.name << ' ' << command.synopsis << "\n\n"
      << command.description << "\nOptions:\n"
      << command.options << (command.reads_password ? kPasswordFileOption : "") << kHelpOption
      << '\n'
      << kNotes << '\n'
      << kExitStatus;
}

}  // namespace quorvex
