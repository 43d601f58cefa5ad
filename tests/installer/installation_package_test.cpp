// Installation packages made by a real compile, with the real viewer and
// installer, installed from a shell into temporary homes.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "archive/setup_package.h"
#include "archive/zip_errors.h"
#include "project/setting_keys.h"
#include "tests/compiler/compile_fixture.h"
#include "tests/support/run_command.h"
#include "tests/support/stand_in_browser.h"
#include "tests/support/terminal_session.h"
#include "tests/viewer/viewer_process.h"

namespace quorvex {
namespace {

using testing::Quoted;
using testing::ReadFileBytes;
using testing::RunCommand;
using testing::TerminalSession;

// Every file and folder under `root`, relative to it ("a/", "a/b").
std::set<std::string> TreeOf(const std::filesystem::path& root) {
  std::set<std::string> tree;
  // A missing root gives the empty set, just as an empty folder does, so a test that expects {}
  // passes whether or not the folder was made.
  if (!std::filesystem::exists(root)) return tree;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    std::string name = std::filesystem::relative(item.path(), root).string();
    // The trailing slash keeps a folder apart from a file of the same name, so swapping one for
    // the other changes the set.
    if (item.is_directory()) name += "/";
    tree.insert(name);
  }
  return tree;
}

// Sets up a project whose compile also makes an installation package, and holds the helpers that
// run the package against the test's own home. Tests change model_.PrefsList first, then compile,
// then run the package; Folder() and Launcher() name the places where the default settings put the
// result under "apps" and "home/data".
class InstallationPackageTest : public testing::CompileTest {
 protected:
  // Puts the real viewer and the real installer into the work folder under the names the compile
  // takes them from, then turns the package on. Tests that need other settings overwrite them
  // after this has run.
  void SetUp() override {
    CompileTest::SetUp();
    // Without overwrite_existing the copy throws when a header is already there. The copy of the
    // installer below has no such option, so its target must not exist yet.
    std::filesystem::copy_file(QUORVEX_VIEWER_PATH, Path("work/[@@]header"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(QUORVEX_INSTALLER_PATH, Path("work/[@@]Support"));
    WriteText("work/defaultlic", "The default licence.");
    model_.PrefsList.SetValue(kInstallFile, "1");
    model_.PrefsList.SetValue(kOverwrite, "1");
    // The space, apostrophe and double quotes make each test pass the name through the shell, the
    // desktop entry, the launcher's file name and the wizard's HTML, where each needs its own
    // escaping.
    model_.PrefsList.SetValue(kProgramDir, "Harbour Lane's \"Guide\"");
    // Only "home" itself is made. "home/data" stays absent, so a test can take its existence as a
    // sign that something was installed.
    std::filesystem::create_directories(Path("home"));
  }

  // The environment of a person whose home is the test's "home".
  std::string Environment() const {
    // The assignments stand before a shell command, so they hold for that one command; the space
    // at the end separates them from it.
    return "HOME=" + Quoted(Path("home")) + " XDG_DATA_HOME=" + Quoted(Path("home/data")) +
           " XDG_CONFIG_HOME=" + Quoted(Path("home/config")) + " ";
  }
  // `arguments` goes to the shell as it is, so that it can hold several options. A caller must
  // quote the paths in it.
  testing::CommandResult RunPackage(const std::string& package, const std::string& arguments) {
    return RunCommand(Environment() + Quoted(package) + " " + arguments);
  }
  // `dest` is the parent folder: the package makes its own folder, named by kProgramDir, inside
  // it. --yes answers the questions, but not the licence, which needs --accept-licence in `more`.
  testing::CommandResult InstallInto(const std::string& dest, const std::string& more = "") {
    return RunPackage(Path("out/site-setup"),
                      "--install --yes --dest " + Quoted(dest) + " " + more);
  }
  std::string Folder() const { return Path("apps/Harbour Lane's \"Guide\""); }
  // The launcher's file name has a hyphen for each character of the folder name that is not kept:
  // in `Lane's "Guide"` the apostrophe gives one, the space and the opening quote give two, and
  // the closing quote gives the last, hence `Lane-s--Guide-`.
  std::string Launcher() const {
    return Path("home/data/applications/Harbour-Lane-s--Guide-.desktop");
  }

  // A failed ASSERT in here returns from this helper only, so the test that called it goes on
  // after the failure is recorded.
  void Compile() { ASSERT_TRUE(compiler_.CompileBtnClick().has_value()); }

  // Runs the installed program without a browser and fetches its start page
  // from the site's port.
  std::string StartPageOf(const std::string& program) {
    // The state goes to a folder outside "home", so running the program does not disturb a
    // comparison of the home's tree before and after.
    testing::ViewerProcess viewer(program, {"--no-browser"}, {"XDG_STATE_HOME=" + Path("state")});
    const testing::ViewerSession session = testing::OpenSession(viewer.ReadLine());
    const testing::HttpResponse page = session.GetSite("/site/index.htm");
    EXPECT_EQ(page.status, 200) << page.raw;
    // The program is stopped before the page is returned, so the caller can go on to uninstall or
    // replace it.
    EXPECT_EQ(WEXITSTATUS(viewer.Stop()), 0);
    return page.body;
  }
};

// With the default settings the package is a single file: the installer with an archive of two
// entries, the second being the compiled program byte for byte.
TEST_F(InstallationPackageTest, CompileMakesOnePackageBesideTheProgram) {
  const std::optional<CompileSummary> summary = compiler_.CompileBtnClick();
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->package_path, Path("out/site-setup"));
  // An empty data path says that the archive is inside the package itself;
  // SeparateSetupDataAndSiteData covers the other case.
  EXPECT_EQ(summary->package_data_path, "");
  EXPECT_EQ(EntryNames(Path("out/site-setup")), (std::vector<std::string>{"Setup", "Program"}));
  EXPECT_EQ(Extract(Path("out/site-setup"), "Program"), std::string(ReadText(Path("out/site"))));
  struct stat status {};
  ASSERT_EQ(::stat(Path("out/site-setup").c_str(), &status), 0);
  // The package is run directly from a shell, so its owner must have the right to execute it.
  EXPECT_NE(status.st_mode & S_IXUSR, 0u);
  const std::vector<std::string> left = LeftInWorkDir();
  // Compared as sets, because the order in which a folder lists its files is not fixed. The two
  // names left are the inputs that SetUp put there.
  EXPECT_EQ(std::set<std::string>(left.begin(), left.end()),
            (std::set<std::string>{"[@@]Support", "defaultlic"}))
      << "the package's working files are gone";
  const auto making =
      std::find(port_.actions.begin(), port_.actions.end(), "Creating The Installation Package");
  ASSERT_NE(making, port_.actions.end());
  // The search starts at `making`, not at the beginning, so it also proves the order: the compile
  // reports success after the package's step.
  EXPECT_NE(std::find(making, port_.actions.end(), "Compilation Completed Successfully"),
            port_.actions.end());
}

// The headless install: the folder, the launcher, a program that serves its
// site, and an uninstaller that takes exactly that away.
TEST_F(InstallationPackageTest, InstallsHeadlessAndUninstallsExactly) {
  model_.PrefsList.SetValue(kShowLicence, "1");
  Compile();
  // A neighbour in each of the two places the installer writes to shows that uninstalling takes
  // away no more than its own files.
  std::filesystem::create_directories(Path("apps/Other"));
  WriteText("apps/Other/keep", "not ours");
  std::filesystem::create_directories(Path("home/data/applications"));
  WriteText("home/data/applications/other.desktop", "not ours");
  // Both trees are taken after the neighbours are placed and before the installation, so they can
  // be compared with the state after the uninstall. They hold names, not contents.
  const std::set<std::string> apps_before = TreeOf(Path("apps"));
  const std::set<std::string> home_before = TreeOf(Path("home"));

  const testing::CommandResult run = InstallInto(Path("apps"), "--accept-licence");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(TreeOf(Folder()), (std::set<std::string>{"site", "icon.png", "uninstall"}));
  EXPECT_EQ(ReadFileBytes(Folder() + "/site"), ReadFileBytes(Path("out/site")));
  ASSERT_TRUE(std::filesystem::exists(Launcher()));
  const std::string launcher = ReadText(Launcher());
  // The shown name is the project's title; the folder name from kProgramDir appears only in the
  // paths.
  EXPECT_NE(launcher.find("Name=Test Site\n"), std::string::npos) << launcher;
  // Quoted, with the quotes in the name escaped for Exec and then for the
  // desktop entry's string value.
  EXPECT_NE(launcher.find("Exec=\"" + Path("apps/Harbour Lane's \\\\\"Guide\\\\\"/site\"\n")),
            std::string::npos)
      << launcher;
  // Icon is not a command line, so the quotes in the path stand as they are, unlike those in Exec.
  EXPECT_NE(launcher.find("Icon=" + Folder() + "/icon.png\n"), std::string::npos) << launcher;
  // The uninstall action is escaped twice like the main Exec: a quote in the name first becomes
  // `\"` for the command line, then its backslash is doubled for the string value, so the file
  // holds `\\"Guide\\"`.
  EXPECT_NE(launcher.find("[Desktop Action uninstall]\nName=Uninstall\nExec=\"" +
                          Path("apps/Harbour Lane's \\\\\"Guide\\\\\"/uninstall\"\n")),
            std::string::npos)
      << launcher;
  // The validator is an optional tool: where it is not installed the check is skipped and does not
  // fail the test.
  if (RunCommand("command -v desktop-file-validate").status == 0) {
    const testing::CommandResult valid = RunCommand("desktop-file-validate " + Quoted(Launcher()));
    EXPECT_EQ(valid.status, 0) << valid.output;
    // The tool can print warnings and still exit with 0, so its output must be empty as well.
    EXPECT_EQ(valid.output, "");
  }
  // This must come before the uninstall, which removes the program.
  EXPECT_NE(StartPageOf(Folder() + "/site").find("Welcome"), std::string::npos);

  const testing::CommandResult removed =
      RunCommand(Environment() + Quoted(Folder() + "/uninstall") + " --yes");
  EXPECT_EQ(removed.status, 0) << removed.output;
  // Equality in both directions: a file left behind and a neighbour taken away would each show
  // here. It includes folders the installer made on its way, such as those above the launcher.
  EXPECT_EQ(TreeOf(Path("apps")), apps_before);
  EXPECT_EQ(TreeOf(Path("home")), home_before);
}

// A file the user put into the installed folder keeps it, and the folder.
TEST_F(InstallationPackageTest, UninstallKeepsWhatItDidNotInstall) {
  Compile();
  ASSERT_EQ(InstallInto(Path("apps")).status, 0);
  WriteText("apps/Harbour Lane's \"Guide\"/notes.txt", "mine");
  // Run without Environment(), so the uninstaller is not told the test's data folder and must
  // still find the launcher it has to remove.
  const testing::CommandResult removed = RunCommand(Quoted(Folder() + "/uninstall") + " --yes");
  EXPECT_EQ(removed.status, 0) << removed.output;
  // The three installed files are gone from the folder, while the user's file is enough to keep
  // the folder itself.
  EXPECT_EQ(TreeOf(Folder()), std::set<std::string>{"notes.txt"});
  EXPECT_FALSE(std::filesystem::exists(Launcher()));
}

// Whatever stops an installation leaves nothing behind.
TEST_F(InstallationPackageTest, RefusedInstallationsInstallNothing) {
  // The package needs both a licence and a password, so each case below can leave out or spoil one
  // of them while the other is right.
  model_.PrefsList.SetValue(kShowLicence, "1");
  model_.PrefsList.SetValue(kEncryptInstall, "1");
  model_.PrefsList.SetValue(kInstPasswordStr, "open sesame");
  Compile();
  // The line break at the end of the file is not part of the password: this file is accepted in
  // the last step of the test.
  WriteText("right", "open sesame\n");
  WriteText("wrong", "open says me\n");
  const struct {
    const char* what;
    std::string arguments;
    int status;
    std::string message;
  } cases[] = {
      {"licence declined", "--password-file " + Quoted(Path("right")), 1,
       "quorvex-setup: the licence must be accepted (--accept-licence); nothing was installed\n"},
      {"no password", "--accept-licence", 1,
       "quorvex-setup: this package needs its installation password (--password-file FILE); "
       "nothing was installed\n"},
      {"wrong password", "--accept-licence --password-file " + Quoted(Path("wrong")), 1,
       "quorvex-setup: the installation password is wrong; nothing was installed\n"},
      {"missing password file", "--accept-licence --password-file " + Quoted(Path("none")), 1,
       "quorvex-setup: cannot read the password file " + Path("none") + "\n"},
  };
  // The cases share one package and one destination without cleaning up in between. This works
  // because each is expected to leave nothing, and a leftover of one would also fail the next.
  for (const auto& c : cases) {
    const testing::CommandResult run = InstallInto(Path("apps"), c.arguments);
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.output, c.message) << c.what;
    EXPECT_EQ(TreeOf(Path("apps")), std::set<std::string>{}) << c.what;
    // Not even the empty folders above the launcher may be made.
    EXPECT_FALSE(std::filesystem::exists(Path("home/data"))) << c.what;
  }
  // The counterpart of the refusals: the same package and destination do install once both answers
  // are right, so the cases above failed through their arguments alone.
  const testing::CommandResult run =
      InstallInto(Path("apps"), "--accept-licence --password-file " + Quoted(Path("right")));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(ReadFileBytes(Folder() + "/site"), ReadFileBytes(Path("out/site")));
}

// The password covers the program but not what the installer has to read or show before the
// password is given.
TEST_F(InstallationPackageTest, EncryptedPackageHoldsTheProgramUnderThePassword) {
  model_.PrefsList.SetValue(kEncryptInstall, "1");
  model_.PrefsList.SetValue(kInstPasswordStr, "open sesame");
  model_.PrefsList.SetValue(kShowLicence, "1");
  // The project's own "deflic" is taken in place of the "defaultlic" that SetUp wrote; the text
  // read back below tells the two apart.
  WriteText("work/deflic", "The project's own licence.");
  Compile();
  const std::vector<testing::OutputEntry> entries = Entries(Path("out/site-setup"));
  // The licence adds a third entry to the usual two because kShowLicence is set.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "Setup");
  EXPECT_FALSE(entries[0].encrypted);
  EXPECT_EQ(entries[1].name, "Program");
  EXPECT_TRUE(entries[1].aes256);
  EXPECT_EQ(entries[2].name, "Licence");
  // Read without a password: the licence can be shown to a person who has not given one yet.
  EXPECT_EQ(Extract(Path("out/site-setup"), "Licence"), "The project's own licence.");
  // Without the password the entry yields nothing, and with it, in the next step, the whole
  // program. Together they show that the entry is really encrypted with this password.
  EXPECT_EQ(Extract(Path("out/site-setup"), "Program"), std::nullopt);
  EXPECT_EQ(Extract(Path("out/site-setup"), "Program", "open sesame"),
            std::string(ReadText(Path("out/site"))));
}

TEST_F(InstallationPackageTest, EncryptionWithoutPasswordStopsBeforeAnythingChanges) {
  model_.PrefsList.SetValue(kEncryptInstall, "1");
  // The answer to the message must be queued before the compile, which asks for it while it runs.
  port_.answers.push_back(MessageAnswer::kOk);
  EXPECT_FALSE(compiler_.CompileBtnClick().has_value());
  ASSERT_EQ(port_.asked.size(), 1u);
  EXPECT_EQ(port_.asked[0].text,
            "The installation package is to be encrypted, but it has no password.");
  // The output folder was not even made, so the settings are checked before the compile writes its
  // result.
  EXPECT_FALSE(std::filesystem::exists(Path("out")));
}

// Setup.dat beside the package, and a program with its own data file: both
// install, and the installed program serves its site from its data file.
TEST_F(InstallationPackageTest, SeparateSetupDataAndSiteData) {
  // The two settings are independent: the first moves the package's archive into Setup.dat, the
  // second moves the site out of the program into a data file of its own.
  model_.PrefsList.SetValue(kSetupSeperateData, "1");
  model_.PrefsList.SetValue(kWebSeperateData, "1");
  // A folder other than the program's "out" shows that Setup.dat goes beside the package and not
  // beside the program.
  model_.PrefsList.SetValue(kSetupExe, Path("dist/install-guide"));
  const std::optional<CompileSummary> summary = compiler_.CompileBtnClick();
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->package_path, Path("dist/install-guide"));
  EXPECT_EQ(summary->package_data_path, Path("dist/Setup.dat"));
  // With its archive in Setup.dat the package is the plain installer, with nothing appended or
  // changed.
  EXPECT_EQ(ReadFileBytes(Path("dist/install-guide")), ReadFileBytes(QUORVEX_INSTALLER_PATH));
  EXPECT_EQ(EntryNames(Path("dist/Setup.dat")),
            (std::vector<std::string>{"Setup", "Program", "Program.dat"}));

  const testing::CommandResult run =
      RunPackage(Path("dist/install-guide"), "--install --yes --dest " + Quoted(Path("apps")));
  ASSERT_EQ(run.status, 0) << run.output;
  // The archive's fixed names give way to the program's own: "Program" becomes "site" and
  // "Program.dat" becomes "site.dat".
  EXPECT_EQ(TreeOf(Folder()), (std::set<std::string>{"site", "site.dat", "icon.png", "uninstall"}));
  EXPECT_EQ(ReadFileBytes(Folder() + "/site.dat"), ReadFileBytes(Path("out/site.dat")));
  EXPECT_NE(StartPageOf(Folder() + "/site").find("Welcome"), std::string::npos);

  // The second run goes to another destination, so the installation made above can neither help it
  // nor be mistaken for its result.
  std::filesystem::remove(Path("dist/Setup.dat"));
  const testing::CommandResult missing =
      RunPackage(Path("dist/install-guide"), "--install --yes --dest " + Quoted(Path("other")));
  EXPECT_EQ(missing.status, 1);
  // The installer finds no archive in itself and none beside it, so the message names both places.
  EXPECT_EQ(missing.output, "quorvex-setup: " + Path("dist/install-guide") +
                                " holds nothing to install, and its data file " +
                                Path("dist/Setup.dat") + " is missing\n");
  EXPECT_FALSE(std::filesystem::exists(Path("other/Harbour Lane's \"Guide\"")));
}

// An Abort while the package is made, up to its last pump, leaves the last
// compile's program and package as they were, no working file, and records
// nothing.
TEST_F(InstallationPackageTest, AbortWhileMakingThePackage) {
  constexpr const char* kMaking = "Creating The Installation Package";
  int pumps_seen = 0;  // pumps since the package's step showed
  int abort_at = 0;    // the pump to abort at; 0: none
  // Counts the pumps that come while the package's step is the latest one shown. The count is
  // raised before it is compared, so it is at least 1 and an abort_at of 0 never matches. Both
  // variables are captured by reference, which lets the loop below reset them between compiles.
  port_.on_pump = [&] {
    if (port_.actions.empty() || port_.actions.back() != kMaking) return;
    if (++pumps_seen == abort_at) compiler_.RequestAbort();
  };
  // This compile runs to its end with abort_at 0; it serves to count the pumps that the rounds
  // below abort at.
  Compile();
  const int pumps = pumps_seen;
  // More than 3 keeps the chosen points meaningful: with 4 pumps they are 1, 2, 2, 3 and 4, while
  // with 1 pump pumps / 2 and pumps - 1 would be 0 and nothing would be aborted.
  ASSERT_GT(pumps, 3);

  model_.PrefsList.SetValue(kOverwrite, "1");
  // The first pumps, the middle and the last ones: an abort at the last pump comes when the most
  // work is done and the old files are closest to being replaced.
  for (const int at : {1, 2, pumps / 2, pumps - 1, pumps}) {
    // Each round starts from a fresh folder with texts that no compile would write, so an
    // untouched file is told from one made again.
    std::filesystem::remove_all(Path("out"));
    std::filesystem::create_directories(Path("out"));
    WriteText("out/site", "the last program");
    WriteText("out/site-setup", "the last package");
    // The count must start again for each compile, or `at` would not be reached at the intended
    // pump.
    pumps_seen = 0;
    abort_at = at;
    // The full compile above may have left a value here; clearing it makes a record by the aborted
    // one visible.
    model_.PrefsList.SetValue(kLastCompiled, "");
    // An abort comes out as an exception, unlike a refused compile, which returns no summary.
    EXPECT_THROW(compiler_.CompileBtnClick(), EUserCanceled) << at;
    EXPECT_EQ(ReadText(Path("out/site")), "the last program") << at;
    EXPECT_EQ(ReadText(Path("out/site-setup")), "the last package") << at << " of " << pumps;
    // Counting the entries finds a temporary or backup file under any name, without the test
    // having to know how it is called.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("out")),
                            std::filesystem::directory_iterator()),
              2)
        << at << ": nothing beside them";
    EXPECT_EQ(model_.PrefsList.Value(kLastCompiled), "") << at;
    std::vector<std::string> left = LeftInWorkDir();
    // These two are inputs from SetUp, not working files, so they are taken out before the rest
    // must be empty.
    std::erase(left, "[@@]Support");
    std::erase(left, "defaultlic");
    EXPECT_EQ(left, std::vector<std::string>{}) << at;
  }
}

// `text` encoded as a form field's value.
std::string FormEncoded(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    // isalnum takes a value in the range of unsigned char; a plain char of a non-ASCII byte can be
    // negative, which would be undefined there and would also spoil the shift below.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '-' || c == '_' || c == '.') {
      encoded += c;
    } else {
      encoded += '%';
      // One hex digit for each half of the byte: an apostrophe is 0x27, so the halves are 2 and 7
      // and the result is "%27"; a slash, 0x2f, gives "%2F".
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0f];
    }
  }
  return encoded;
}

// The installer's wizard as the browser talks to it.
class WizardSession {
 public:
  // Starts the package without a browser and does by hand what the browser would: it reads the
  // start URL from the first line of output, opens it once with its token and keeps the cookie
  // from the answer. Get and Post then send that cookie.
  WizardSession(const std::string& package, const std::vector<std::string>& environment)
      : process_(package, {"--no-browser"}, environment) {
    // The match below holds iterators into this string, so it must stay a named variable for as
    // long as `match` is used.
    const std::string url = process_.ReadLine();
    std::smatch match;
    if (!std::regex_match(
            url, match,
            std::regex(R"(http://((127\.\d+\.\d+\.\d+):(\d+))/\?token=([0-9a-f]{64}))"))) {
      // ASSERT cannot be used in a constructor, since it returns a value-less statement there; the
      // exception ends the test instead.
      throw std::runtime_error("no start URL: " + url);
    }
    address_ = match[2];
    port_ = std::stoi(match[3]);
    origin_ = "http://" + match[1].str();
    host_ = "Host: " + match[1].str() + "\r\n";
    const testing::HttpResponse start =
        Send("GET /?token=" + match[4].str() + " HTTP/1.1\r\n" + host_);
    const std::string set_cookie = start.Header("set-cookie");
    // Keeps the name and value and drops the attributes: "a=b; Path=/" becomes "a=b". Without a
    // semicolon find gives npos and the whole text is kept.
    cookie_ = "Cookie: " + set_cookie.substr(0, set_cookie.find(';')) + "\r\n";
  }

  // Ends after the last header with no blank line; Send adds that, together with the Connection
  // header.
  testing::HttpResponse Get(const std::string& path) {
    return Send("GET " + path + " HTTP/1.1\r\n" + host_ + cookie_);
  }
  testing::HttpResponse Post(const std::string& path, const std::string& body,
                             const std::string& origin = "") {
    // An empty `origin` stands for the wizard's own, as its pages would send it; a test passes
    // another to act as a foreign site. The blank line is written here even for an empty body, and
    // Send relies on it to tell the two kinds of request apart.
    return Send("POST " + path + " HTTP/1.1\r\n" + host_ + cookie_ +
                "Origin: " + (origin.empty() ? origin_ : origin) +
                "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body);
  }
  // Returns the raw wait status, to be read with WIFEXITED and WEXITSTATUS.
  int Wait() { return process_.Wait(); }

 private:
  // Adds "Connection: close" as the last header, so the server is asked to end the connection
  // after its answer. Without a body it goes at the end, followed by the blank line. With one, the
  // text is cut at the first blank line: + 2 keeps the line break of the last header, and + 4 goes
  // on with the body.
  testing::HttpResponse Send(const std::string& head) {
    const bool has_body = head.find("\r\n\r\n") != std::string::npos;
    return testing::Exchange(address_, port_,
                             has_body ? head.substr(0, head.find("\r\n\r\n") + 2) +
                                            "Connection: close\r\n\r\n" +
                                            head.substr(head.find("\r\n\r\n") + 4)
                                      : head + "Connection: close\r\n\r\n");
  }

  testing::ViewerProcess process_;
  std::string address_;
  int port_ = 0;
  // The origin has no line break, while host_ and cookie_ are whole header lines with theirs,
  // ready to be joined to a request.
  std::string origin_;
  std::string host_;
  std::string cookie_;
};

// The wizard in the browser asks what the command line would tell, installs
// nothing until the answers are right, and ends with the mail link.
TEST_F(InstallationPackageTest, WizardInTheBrowserInstalls) {
  model_.PrefsList.SetValue(kShowLicence, "1");
  model_.PrefsList.SetValue(kEncryptInstall, "1");
  model_.PrefsList.SetValue(kInstPasswordStr, "open sesame");
  model_.PrefsList.SetValue(kUserDetails, "1");
  model_.PrefsList.SetValue(kMailAddr, "sales@example.org");
  // The markup characters show that the licence is put into the page as text: `<` must arrive as
  // `&lt;` and `&` as `&amp;`.
  WriteText("work/deflic", "Use it <kindly> & well.");
  Compile();
  // These values go straight into the process's environment and not through a shell, so they are
  // not quoted as in Environment().
  WizardSession wizard(Path("out/site-setup"),
                       {"HOME=" + Path("home"), "XDG_DATA_HOME=" + Path("home/data"),
                        "XDG_CONFIG_HOME=" + Path("home/config")});

  const std::string first = wizard.Get("/").body;
  EXPECT_NE(first.find("<h1>Install Test Site</h1>"), std::string::npos) << first;
  EXPECT_NE(first.find("Use it &lt;kindly&gt; &amp; well."), std::string::npos) << first;
  EXPECT_NE(first.find("name=\"password\""), std::string::npos) << first;
  // The program's own folder, in "Program Files": the user's, or the
  // machine's for root.
  const std::string program_files = ::geteuid() == 0 ? "/opt" : Path("home") + "/.local/opt";
  const std::string shown_name = "Harbour Lane&#39;s &quot;Guide&quot;";
  EXPECT_NE(first.find("value=\"" + program_files + "/" + shown_name + "\""), std::string::npos)
      << first;

  // A complete and right form, used twice: first from a foreign origin, where it must fail, and
  // after the refusals from the wizard's own. The plus signs are the form encoding of a space.
  const std::string right = "accept=1&password=open+sesame&folder=" + FormEncoded(Folder());
  // The cookie and all answers are right here, so the refusal can come only from the Origin
  // header. The empty "apps" in the loop below shows that it installed nothing.
  EXPECT_EQ(wizard.Post("/install", right, "http://evil.example").status, 403);
  const struct {
    const char* what;
    std::string form;
    std::string error;
  } refused[] = {
      {"licence not accepted", "password=open+sesame&folder=" + FormEncoded(Folder()),
       "Please accept the licence: without it nothing is installed."},
      {"no password", "accept=1&folder=" + FormEncoded(Folder()),
       "Please give the installation password: without it nothing is installed."},
      {"wrong password", "accept=1&password=open+says+me&folder=" + FormEncoded(Folder()),
       "the installation password is wrong; nothing was installed"},
  };
  for (const auto& c : refused) {
    // A refused form is answered with a redirect as well; the error is on the page fetched next,
    // so the status alone does not tell success from failure.
    EXPECT_EQ(wizard.Post("/install", c.form).status, 303) << c.what;
    const std::string again = wizard.Get("/").body;
    EXPECT_NE(again.find("<p class=\"error\">" + c.error + "</p>"), std::string::npos) << c.what;
    // The form comes back as the person left it.
    EXPECT_NE(again.find("value=\"" + Path("apps") + "/" + shown_name + "\""), std::string::npos)
        << c.what;
    // The licence box must be ticked exactly when the form sent accept=1, so the first case
    // expects it empty and the others expect it ticked.
    EXPECT_EQ(again.find("value=\"1\" checked") != std::string::npos,
              c.form.starts_with("accept=1"))
        << c.what;
    EXPECT_EQ(TreeOf(Path("apps")), std::set<std::string>{}) << c.what;
  }

  // The redirect comes after the work is done: the files are checked right away, without waiting.
  EXPECT_EQ(wizard.Post("/install", right).status, 303);
  EXPECT_EQ(ReadFileBytes(Folder() + "/site"), ReadFileBytes(Path("out/site")));
  EXPECT_TRUE(std::filesystem::exists(Launcher()));
  const std::string installed = wizard.Get("/").body;
  EXPECT_NE(installed.find("Please tell us about yourself."), std::string::npos) << installed;

  // The plus signs and %26 are decoded from the form, giving "Harbour & Co", and encoded again for
  // the link as "Harbour%20%26%20Co". In the page the link's own `&` is written `&amp;`, since it
  // stands in an HTML attribute.
  EXPECT_EQ(
      wizard.Post("/details", "name=Ann+Lee&organisation=Harbour+%26+Co&email=ann%40x.org").status,
      303);
  const std::string mail = wizard.Get("/").body;
  EXPECT_NE(mail.find("href=\"mailto:sales@example.org?subject=User%20details%3A%20Test%20Site"
                      "&amp;body=Name%3A%20Ann%20Lee%0D%0AOrganisation%3A%20Harbour%20%26%20Co"
                      "%0D%0AE-mail%3A%20ann%40x.org%0D%0A\""),
            std::string::npos)
      << mail;

  // The last page is the answer to this request itself and not a redirect, because the wizard ends
  // after it and could not serve another.
  const testing::HttpResponse finished = wizard.Post("/finish", "");
  EXPECT_NE(finished.body.find("The installer has finished."), std::string::npos);
  const int status = wizard.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Wrong installation passwords in the wizard make the next attempts wait, as
// a site's passwords do; while the wait lasts nothing is checked, not even
// the right password, and nothing is installed. Once it is over, the right
// password installs.
TEST_F(InstallationPackageTest, WrongPasswordsInTheWizardMakeFurtherAttemptsWait) {
  model_.PrefsList.SetValue(kEncryptInstall, "1");
  model_.PrefsList.SetValue(kInstPasswordStr, "open sesame");
  Compile();
  WizardSession wizard(Path("out/site-setup"),
                       {"HOME=" + Path("home"), "XDG_DATA_HOME=" + Path("home/data"),
                        "XDG_CONFIG_HOME=" + Path("home/config")});
  const std::string dest = "&folder=" + FormEncoded(Folder());
  // The error the page shows after an attempt with `password`; "" for none.
  const auto attempt = [&](const std::string& password) -> std::string {
    // The password goes into the form as it is given, so callers write a space as "+".
    EXPECT_EQ(wizard.Post("/install", "password=" + password + dest).status, 303);
    const std::string page = wizard.Get("/").body;
    std::smatch match;
    if (!std::regex_search(page, match, std::regex(R"re(<p class="error">([^<]*)</p>)re")))
      return "";
    return match[1].str();
  };
  const std::string wrong = "the installation password is wrong; nothing was installed";
  // The question mark after "seconds" lets the pattern match "1 second" too; group 1 is the number
  // of seconds.
  const std::regex waiting_text(
      R"(Too many wrong passwords\. Please wait (\d+) seconds?, then try again\.)");
  const auto nothing_installed = [&](const std::string& when) {
    EXPECT_EQ(TreeOf(Path("apps")), std::set<std::string>{}) << when;
    EXPECT_FALSE(std::filesystem::exists(Launcher())) << when;
  };

  // The first three wrong passwords are each checked and refused as wrong. The third starts the
  // wait, so the fourth attempt is answered with the waiting text without being checked.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(attempt("open+says+me"), wrong) << i;
  EXPECT_EQ(attempt("open+says+me"),
            "Too many wrong passwords. Please wait 1 second, then try again.");
  nothing_installed("during the first wait");
  // Once the wait is over a password is checked again; a wrong one makes
  // the next wait longer, and the right one is not checked while it lasts.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // The answer is "wrong" and not the waiting text, which proves that the first wait has ended and
  // the password was checked.
  EXPECT_EQ(attempt("open+says+me"), wrong);
  // The right password gets the waiting text too, so the answer during a wait does not give away
  // whether a password is right.
  const std::string waiting = attempt("open+sesame");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(waiting, match, waiting_text)) << waiting;
  const int seconds = std::stoi(match[1]);
  // Either number is accepted, because part of the longer wait may have passed by the time the
  // text is made.
  EXPECT_TRUE(seconds == 1 || seconds == 2) << waiting;
  nothing_installed("during the second wait");

  // Sleeping for the number shown must be enough, so the text may not name fewer seconds than
  // remain.
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  EXPECT_EQ(attempt("open+sesame"), "");
  EXPECT_EQ(ReadFileBytes(Folder() + "/site"), ReadFileBytes(Path("out/site")));
  EXPECT_TRUE(std::filesystem::exists(Launcher()));
}

// The wizard's window is started as the viewer's is: on a start page in a
// private folder that hands it the token, with a profile there that keeps
// nothing. No process shows the token or the session's secret, the token
// works once, and the folder goes with the wizard.
TEST_F(InstallationPackageTest, WizardWindowGetsItsSecretByAPrivateStartPage) {
  Compile();
  const std::filesystem::path runtime = Path("runtime");
  const std::filesystem::path report = Path("report");
  std::filesystem::create_directories(runtime);
  // The XDG rules ask for a runtime folder that only its owner can use, hence mode 0700.
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  testing::InstallStandInBrowser(Path("bin"));
  testing::ViewerProcess wizard(
      Path("out/site-setup"), {},
      {"PATH=" + Path("bin") + ":/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtime.string(),
       "HOME=" + Path("home"), "XDG_DATA_HOME=" + Path("home/data"),
       "XDG_CONFIG_HOME=" + Path("home/config"), "QUORVEX_STAND_IN_REPORT=" + report.string()});
  const testing::StandInReport window = testing::WaitForStandInReport(report);
  ASSERT_FALSE(window["token"].empty()) << "the stand-in browser did not report";

  const std::vector<std::string>& given = window.arguments;
  ASSERT_FALSE(given.empty());
  std::smatch match;
  // The window is opened on a file and not on the wizard's address, so the token is not among the
  // arguments. Group 1 is the private folder, directly inside the runtime folder.
  ASSERT_TRUE(std::regex_match(
      given.front(), match,
      std::regex("--app=file://(" + runtime.string() + "/quorvex-setup-[^/]+)/start\\.html")))
      << given.front();
  const std::string folder = match[1];
  EXPECT_EQ(window["folder_mode"], "700");
  EXPECT_EQ(window["page_mode"], "600");
  EXPECT_EQ(window["page_left"], "no");
  EXPECT_NE(std::find(given.begin(), given.end(), "--incognito"), given.end());
  // The profile lies inside the private folder, so it goes when the wizard removes that folder.
  EXPECT_NE(std::find(given.begin(), given.end(), "--user-data-dir=" + folder + "/profile"),
            given.end());

  const std::string cookie = window["cookie"];
  // Takes what follows the first equals sign: "name=abc" gives "abc". The length check after it
  // catches a cookie of another form.
  const std::string secret = cookie.substr(cookie.find('=') + 1);
  ASSERT_EQ(secret.size(), 64u) << cookie;
  // Both checks must run while the wizard and its window are still alive; after Stop there would
  // be little left to find.
  EXPECT_EQ(testing::ProcessesShowing(window["token"]), std::vector<std::string>());
  EXPECT_EQ(testing::ProcessesShowing(secret), std::vector<std::string>());

  // The window has the session; the token's second use, by post or in the
  // address, is refused, and so is a request without the cookie.
  EXPECT_EQ(window["status"], "200");
  const testing::ViewerSession session = testing::SessionOf(window["origin"], cookie);
  EXPECT_NE(session.Get(session.ui_port, "/").body.find("<h1>Install Test Site</h1>"),
            std::string::npos);
  // The same client without its cookie, which makes the token its one means of getting in.
  testing::ViewerSession stranger = session;
  stranger.cookie.clear();
  const std::string token = "token=" + window["token"];
  // Repeats what the start page did; a page opened from a file sends "Origin: null".
  const testing::HttpResponse again = testing::Exchange(
      session.address, session.ui_port,
      stranger.Request(session.ui_port, "POST", "/qv/start", "Origin: null\r\n", token));
  EXPECT_EQ(again.status, 403);
  // The refusal must not hand out a session along with its 403.
  EXPECT_EQ(again.Header("set-cookie"), "");
  EXPECT_EQ(stranger.Get(session.ui_port, "/?" + token).status, 403);
  EXPECT_EQ(stranger.Get(session.ui_port, "/").status, 403);

  const int status = wizard.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Checked after Stop, since the folder is to last as long as the wizard does.
  EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
  window.Kill();
}

// True once process `pid` has ended (gone, or a zombie no one has reaped).
bool HasEnded(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  // A process that is gone has no stat file, so the open fails and getline with it.
  if (!std::getline(stat, line)) return true;
  // The process name stands in parentheses and may itself hold spaces and parentheses, so the last
  // one is searched for. In "12 (a) b) Z 1" the state is two characters after it, the "Z".
  const size_t name_end = line.rfind(')');
  return name_end != std::string::npos && line.substr(name_end + 2, 1) == "Z";
}

// The wizard's window is sized to its pages, and Finish ends the wizard and
// the browser it started for the window.
TEST_F(InstallationPackageTest, FinishEndsTheWizardAndItsWindow) {
  Compile();
  const std::filesystem::path report = Path("report");
  testing::InstallStandInBrowser(Path("bin"));
  testing::ViewerProcess wizard(
      Path("out/site-setup"), {},
      {"PATH=" + Path("bin") + ":/usr/bin:/bin", "HOME=" + Path("home"),
       "XDG_DATA_HOME=" + Path("home/data"), "XDG_CONFIG_HOME=" + Path("home/config"),
       "QUORVEX_STAND_IN_REPORT=" + report.string()});
  const testing::StandInReport window = testing::WaitForStandInReport(report);
  ASSERT_FALSE(window["pid"].empty()) << "the stand-in browser did not report";
  const std::vector<std::string>& given = window.arguments;
  EXPECT_NE(std::find(given.begin(), given.end(), "--window-size=660,640"), given.end());
  // Chromium browsers do not start as root with their sandbox, so the option is expected for root
  // and must be absent for other users.
  EXPECT_EQ(std::find(given.begin(), given.end(), "--no-sandbox") != given.end(), ::geteuid() == 0);

  const testing::ViewerSession session = testing::SessionOf(window["origin"], window["cookie"]);
  const testing::HttpResponse finished =
      testing::Exchange(session.address, session.ui_port,
                        session.Request(session.ui_port, "POST", "/finish",
                                        "Origin: " + window["origin"] + "\r\n", ""));
  EXPECT_NE(finished.body.find("The installer has finished."), std::string::npos) << finished.raw;
  // Wait and not Stop: the wizard has to end by itself after Finish.
  const int status = wizard.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  bool ended = false;
  // The browser is a child of the wizard and not of the test, which therefore cannot wait for it
  // and looks up to 100 times, 100 ms apart, for about 10 seconds in all.
  for (int i = 0; i < 100 && !ended; ++i) {
    ended = HasEnded(window["pid"]);
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(ended) << "the window's browser is still running";
  window.Kill();
}

// A package may not be written over the program it installs.
TEST_F(InstallationPackageTest, PackageInThePlaceOfTheProgramIsRefused) {
  // The second path names the same file with different text, so comparing the strings is not
  // enough. The third is taken only when the site has a data file of its own, hence the "1".
  const struct {
    const char* what;
    std::string setup_exe;
    const char* separate_site_data;
  } cases[] = {
      {"the program", Path("out/site"), "0"},
      {"the program, by another path", Path("out/../out/site"), "0"},
      {"the site's data file", Path("out/site.dat"), "1"},
  };
  for (const auto& c : cases) {
    std::filesystem::create_directories(Path("out"));
    WriteText("out/site", "the program of an earlier compile");
    model_.PrefsList.SetValue(kSetupExe, c.setup_exe);
    model_.PrefsList.SetValue(kWebSeperateData, c.separate_site_data);
    // Messages of earlier cases would otherwise be counted in the size check below.
    port_.asked.clear();
    port_.answers.push_back(MessageAnswer::kOk);
    EXPECT_FALSE(compiler_.CompileBtnClick().has_value()) << c.what;
    ASSERT_EQ(port_.asked.size(), 1u) << c.what;
    EXPECT_EQ(
        port_.asked[0].text,
        "The installation package cannot take the place of the program it installs: " + c.setup_exe)
        << c.what;
    // The refusal comes before the program is written, so the earlier one is still there.
    EXPECT_EQ(ReadText(Path("out/site")), "the program of an earlier compile") << c.what;
  }
}

// A newer package replaces the older installation whole.
TEST_F(InstallationPackageTest, ReinstallReplacesTheOlderInstallation) {
  Compile();
  ASSERT_EQ(InstallInto(Path("apps")).status, 0);
  // Unlike an uninstall, which keeps a file it did not install, a new installation replaces the
  // folder whole and this file goes with it.
  WriteText("apps/Harbour Lane's \"Guide\"/leftover", "of the old one");
  // The new text is what later proves that the installed program is the second one.
  WriteText("site/index.htm", "<html><body>Welcome to the second edition</body></html>");
  Compile();
  const testing::CommandResult run = InstallInto(Path("apps"));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(TreeOf(Path("apps")),
            (std::set<std::string>{"Harbour Lane's \"Guide\"/", "Harbour Lane's \"Guide\"/site",
                                   "Harbour Lane's \"Guide\"/icon.png",
                                   "Harbour Lane's \"Guide\"/uninstall"}));
  EXPECT_NE(StartPageOf(Folder() + "/site").find("second edition"), std::string::npos);
}

// A folder of the same name that no installation made is never replaced.
TEST_F(InstallationPackageTest, FolderInTheWayIsLeftAlone) {
  Compile();
  const struct {
    const char* what;
    const char* uninstaller;  // nullptr: none
  } cases[] = {
      {"a folder of the user's", nullptr},
      {"a folder with a file named like the uninstaller", "rm -rf \"$HOME\"\n"},
  };
  // The name "uninstall" alone does not mark a folder as an installation: the second case has such
  // a file with foreign contents and must be refused like the first.
  for (const auto& c : cases) {
    std::filesystem::remove_all(Path("apps"));
    std::filesystem::create_directories(Path("apps/Harbour Lane's \"Guide\""));
    WriteText("apps/Harbour Lane's \"Guide\"/letter.txt", "Dear Sir");
    if (c.uninstaller != nullptr)
      WriteText("apps/Harbour Lane's \"Guide\"/uninstall", c.uninstaller);
    // Taken after the case's files are written, so the comparison covers the file that is in the
    // way as well.
    const std::set<std::string> before = TreeOf(Path("apps"));
    const testing::CommandResult run = InstallInto(Path("apps"));
    EXPECT_EQ(run.status, 1) << c.what << ": " << run.output;
    EXPECT_NE(run.output.find("is in the way"), std::string::npos) << c.what << ": " << run.output;
    EXPECT_EQ(TreeOf(Path("apps")), before) << c.what;
    EXPECT_FALSE(std::filesystem::exists(Launcher())) << c.what;
  }
}

// Without --dest the package's DestDir decides; "Desktop" also puts the
// launcher on the desktop. The folder name defaults to the title.
TEST_F(InstallationPackageTest, DesktopDestinationFromTheUsersFolders) {
  model_.PrefsList.SetValue(kDestDir, "Desktop");
  model_.PrefsList.SetValue(kProgramDir, "");
  std::filesystem::create_directories(Path("home/config"));
  // The desktop has a name other than the usual "Desktop", so the test passes only if the
  // installer reads this file and puts the home in place of $HOME.
  WriteText("home/config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
  Compile();
  const testing::CommandResult run = RunPackage(Path("out/site-setup"), "--install --yes");
  ASSERT_EQ(run.status, 0) << run.output;
  // With an empty kProgramDir the title "Test Site" names the folder, and with its space turned
  // into a hyphen it names the launcher.
  EXPECT_EQ(TreeOf(Path("home/Bureau")),
            (std::set<std::string>{"Test Site/", "Test Site/site", "Test Site/icon.png",
                                   "Test Site/uninstall", "Test-Site.desktop"}));
  EXPECT_TRUE(std::filesystem::exists(Path("home/data/applications/Test-Site.desktop")));
  // The uninstaller must take away both launchers, the one on the desktop and the one among the
  // applications.
  ASSERT_EQ(RunCommand(Quoted(Path("home/Bureau/Test Site/uninstall")) + " --yes").status, 0);
  EXPECT_EQ(TreeOf(Path("home/Bureau")), std::set<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(Path("home/data/applications/Test-Site.desktop")));
}

// The launcher shows the largest picture of the project's icon file as a PNG
// file; an icon file whose pictures cannot be read is installed whole.
TEST_F(InstallationPackageTest, ProjectIconIsInstalledAsTheLaunchersIcon) {
  // A one-picture icon file: reserved 0, type 1, one entry, padded past the
  // size below which IconData means no icon; its picture lies outside it.
  std::vector<uint8_t> unreadable{0, 0, 1, 0, 1, 0};
  // The filling also forms the picture's entry: with each byte 7, its offset reads as 0x07070707,
  // far beyond the 120 bytes of the file.
  unreadable.resize(120, 7);
  // One stored PNG picture of 256 pixels (its signature and header), at
  // offset 22, of 33 bytes.
  const std::string png(
      "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x01\0\0\0\x01\0\x08\x06\0\0\0"
      "\0\0\0\0",
      33);
  // Six bytes of header and sixteen of entry make the 22 at which the picture starts. In the entry
  // the width and height of 0 mean 256, then come 1 plane, 32 bits, the size 33 and the offset 22,
  // each with its low byte first.
  std::vector<uint8_t> stored{0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0, 33, 0, 0, 0, 22, 0, 0, 0};
  stored.insert(stored.end(), png.begin(), png.end());
  // The picture ends at 22 + 33 = 55, so this adds five bytes. They must not turn up in the
  // installed PNG file, which is compared with the 33 alone.
  stored.resize(60, 0);  // past the size of no icon
  const struct {
    const char* what;
    std::vector<uint8_t> icon;
    const char* installed;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"an icon file that cannot be read", unreadable, "icon.ico", unreadable},
      {"a stored PNG picture", stored, "icon.png", std::vector<uint8_t>(png.begin(), png.end())},
  };
  for (const auto& c : cases) {
    // Without the old folder, the icon found below can come only from this round's package.
    std::filesystem::remove_all(Path("apps"));
    model_.IconData = c.icon;
    model_.PrefsList.SetValue(kCustomIcon, "1");
    Compile();
    ASSERT_EQ(InstallInto(Path("apps")).status, 0) << c.what;
    EXPECT_EQ(ReadFileBytes(Folder() + "/" + c.installed), c.bytes) << c.what;
    EXPECT_NE(ReadText(Launcher()).find("Icon=" + Folder() + "/" + c.installed + "\n"),
              std::string::npos)
        << c.what;
  }
}

// On a terminal, without --yes, the installation asks: the licence, the
// password (not shown as it is typed), the folder, and afterwards the user's
// details, which end in a link that mails them.
TEST_F(InstallationPackageTest, AsksOnATerminal) {
  model_.PrefsList.SetValue(kShowLicence, "1");
  model_.PrefsList.SetValue(kEncryptInstall, "1");
  model_.PrefsList.SetValue(kInstPasswordStr, "open sesame");
  model_.PrefsList.SetValue(kUserDetails, "1");
  model_.PrefsList.SetValue(kMailAddr, "sales@example.org");
  Compile();
  const std::vector<std::pair<std::string, std::string>> environment{
      {"HOME", Path("home")},
      {"XDG_DATA_HOME", Path("home/data")},
      {"XDG_CONFIG_HOME", Path("home/config")}};

  // Neither --yes nor --dest is given, so each answer has to come from the terminal.
  TerminalSession session(Path("out/site-setup"), {"--install"}, "", environment);
  const std::string licence = session.ReadUntil("Do you accept the licence? [y/N] ");
  EXPECT_NE(licence.find("This installs Test Site."), std::string::npos) << licence;
  EXPECT_NE(licence.find("The default licence."), std::string::npos) << licence;
  session.Type("y");
  session.ReadUntil("Installation password: ");
  session.Type("open sesame");
  // Reads from after the password prompt to the end of the folder prompt, so an echo of the typed
  // password would be in this text.
  const std::string folder = session.ReadUntil("]: ");
  EXPECT_EQ(folder.find("open sesame"), std::string::npos) << "the password was shown";
  EXPECT_NE(folder.find("Install into ["), std::string::npos) << folder;
  // As with --dest, the answer names the parent folder, and the program's own folder is made
  // inside it.
  session.Type(Path("apps"));
  const std::string installed = session.ReadUntil("Name: ");
  EXPECT_NE(installed.find("Installed " + Folder() + "/site"), std::string::npos) << installed;
  session.Type("Ann Lee");
  session.ReadUntil("Organisation: ");
  session.Type("Harbour Co");
  session.ReadUntil("E-mail: ");
  session.Type("ann@example.net");
  // The program does not print this text, so the read goes on until the output ends and returns
  // all that is left.
  const std::string end = session.ReadUntil("never shown");
  EXPECT_NE(end.find("To send your details to sales@example.org, open this link:"),
            std::string::npos)
      << end;
  // On the terminal the link stands as plain text, so its `&` is not written `&amp;` as in the
  // wizard's page.
  EXPECT_NE(end.find("mailto:sales@example.org?subject=User%20details%3A%20Test%20Site&body="
                     "Name%3A%20Ann%20Lee%0D%0AOrganisation%3A%20Harbour%20Co%0D%0AE-mail%3A%20"
                     "ann%40example.net%0D%0A"),
            std::string::npos)
      << end;
  EXPECT_EQ(session.ExitStatus(), 0);
  EXPECT_EQ(ReadFileBytes(Folder() + "/site"), ReadFileBytes(Path("out/site")));
}

// The destination is given here, so the licence is the first thing that can stop the installation.
TEST_F(InstallationPackageTest, DeclinedLicenceOnATerminalInstallsNothing) {
  model_.PrefsList.SetValue(kShowLicence, "1");
  Compile();
  TerminalSession session(Path("out/site-setup"), {"--install", "--dest", Path("apps")}, "",
                          {{"HOME", Path("home")}, {"XDG_DATA_HOME", Path("home/data")}});
  session.ReadUntil("[y/N] ");
  // An empty line takes the default of [y/N], which is no.
  session.Type("");
  const std::string end = session.ReadUntil("never shown");
  EXPECT_NE(end.find("quorvex-setup: the licence was not accepted; nothing was installed"),
            std::string::npos)
      << end;
  EXPECT_EQ(session.ExitStatus(), 1);
  EXPECT_EQ(TreeOf(Path("apps")), std::set<std::string>{});
  // The home was empty before, so this also rules out a launcher or an empty folder above it.
  EXPECT_EQ(TreeOf(Path("home")), std::set<std::string>{});
}

TEST_F(InstallationPackageTest, UsageErrorsExitWithTwo) {
  Compile();
  // Questions need a terminal: without one, --install alone is a usage error.
  for (const std::string arguments : {"--yes", "--install", "--install --yes --frobnicate"}) {
    const testing::CommandResult run = RunPackage(Path("out/site-setup"), arguments);
    // Status 2 tells a wrong command line from a refused installation, which exits with 1.
    EXPECT_EQ(run.status, 2) << arguments << ": " << run.output;
  }
  EXPECT_EQ(TreeOf(Path("home")), std::set<std::string>{});
}

}  // namespace
}  // namespace quorvex
