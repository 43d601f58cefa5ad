// The installer's parts: folder names, places, launchers, the uninstaller's
// text and the command line.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "installer/desktop_entry.h"
#include "installer/install_arguments.h"
#include "installer/install_places.h"
#include "installer/install_questions.h"
#include "installer/installation.h"
#include "tests/support/file_bytes.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace quorvex::setup {
namespace {

TEST(SafeFolderName, KeepsWhatIsSafeAndReplacesTheRest) {
  const struct {
    std::string text;
    std::string folder;
  } cases[] = {
      {"Harbour Lane", "Harbour Lane"},
      {"Harbour Lane's \"Guide\"", "Harbour Lane's \"Guide\""},
      {"a/b\\c", "a_b_c"},
      {"../../etc", ".._.._etc"},
      {"..", "Program"},
      {".", "Program"},
      {"", "Program"},
      {"   ", "Program"},
      {"  padded  ", "padded"},
      {"line\nbreak\ttab", "line_break_tab"},
      {"$HOME `x` a*b?c<d>e|f&g;h:i%j", "_HOME _x_ a_b_c_d_e_f_g_h_i_j"},
      {"Café Ünïcode", "Café Ünïcode"},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeFolderName(c.text), c.folder) << c.text;
}

TEST(InstallPlaces, DestinationFollowsDestDirAndTheUser) {
  testing::TempDir dir;
  const std::string home = (dir / "home").string();
  const InstallEnvironment user{
      .home = home, .xdg_data_home = "", .xdg_config_home = "", .root = false};
  InstallEnvironment root = user;
  root.root = true;
  InstallEnvironment data_home = user;
  data_home.xdg_data_home = (dir / "data").string();
  const struct {
    const char* dest_dir;
    const InstallEnvironment& env;
    std::string expected;
  } cases[] = {
      {"Program Files", user, home + "/.local/opt"},
      {"Program Files", root, "/opt"},
      {"", user, home + "/.local/opt"},
      {"Somewhere Else", user, home + "/.local/opt"},
      {"Desktop", user, home + "/Desktop"},
      {"Windows", user, home + "/.local/share"},
      {"Windows", data_home, (dir / "data").string()},
      {"Setup Directory", user, "/media/stick/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DefaultDestination(c.dest_dir, c.env, "/media/stick/"), c.expected) << c.dest_dir;
  }
  EXPECT_EQ(ApplicationsFolder(user), home + "/.local/share/applications");
  EXPECT_EQ(ApplicationsFolder(data_home), (dir / "data/applications").string());
}

TEST(InstallPlaces, DesktopComesFromTheUsersFolderSettings) {
  testing::TempDir dir;
  const std::string home = (dir / "home").string();
  const InstallEnvironment env{.home = home,
                               .xdg_data_home = "",
                               .xdg_config_home = (dir / "config").string(),
                               .root = false};
  const struct {
    std::string dirs_file;  // user-dirs.dirs; empty: none
    std::string desktop;
  } cases[] = {
      {"", home + "/Desktop"},
      {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", home + "/Schreibtisch"},
      {"# comment\nXDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_DESKTOP_DIR=\"/srv/desk\"\n", "/srv/desk"},
      {"XDG_DESKTOP_DIR=\"relative/desk\"\n", home + "/Desktop"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir / "config");
    if (!c.dirs_file.empty()) {
      std::filesystem::create_directories(dir / "config");
      testing::WriteFileBytes(dir / "config/user-dirs.dirs",
                              std::vector<uint8_t>(c.dirs_file.begin(), c.dirs_file.end()));
    }
    EXPECT_EQ(DesktopFolder(env), c.desktop) << c.dirs_file;
  }
}

TEST(DesktopEntry, ExecQuotesWhatTheDesktopWouldSplitOrExpand) {
  const struct {
    std::string path;
    std::string exec;
  } cases[] = {
      {"/opt/Guide/guide", "/opt/Guide/guide"},
      {"/opt/Harbour Lane/guide", "\"/opt/Harbour Lane/guide\""},
      {"/opt/100%/guide", "/opt/100%%/guide"},
      {"/opt/a \"b\"/guide", "\"/opt/a \\\\\"b\\\\\"/guide\""},
      {"/opt/$x `y`/g", "\"/opt/\\\\$x \\\\`y\\\\`/g\""},
      {"/opt/back\\slash/g", "\"/opt/back\\\\\\\\slash/g\""},
      {"/opt/it's/g", "\"/opt/it's/g\""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExecArgument(c.path), c.exec) << c.path;
}

// Launchers for awkward names pass the desktop's own validator.
TEST(DesktopEntry, PassesDesktopFileValidate) {
  if (testing::RunCommand("command -v desktop-file-validate").status != 0) {
    GTEST_SKIP() << "desktop-file-validate is not installed (tools/bootstrap.sh installs it)";
  }
  testing::TempDir dir;
  const struct {
    std::string title;
    std::string folder;
  } cases[] = {
      {"Guide", "/opt/Guide"},
      {"Harbour Lane's \"Guide\"", "/opt/Harbour Lane's \"Guide\""},
      {"100% $pure `tick` back\\slash", "/home/a b/.local/opt/100% $pure back\\slash"},
      {"Two\nlines", "/opt/Two_lines"},
  };
  for (const auto& c : cases) {
    const std::filesystem::path file = dir / LauncherFileName(c.title);
    const std::string text = DesktopEntry(c.title, c.folder + "/guide", c.folder + "/icon.png");
    testing::WriteFileBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
    const testing::CommandResult result =
        testing::RunCommand("desktop-file-validate " + testing::Quoted(file.string()));
    EXPECT_EQ(result.status, 0) << c.title << "\n" << text << result.output;
    EXPECT_EQ(result.output, "") << c.title << "\n" << text;
  }
}

TEST(DesktopEntry, LauncherFileNameIsAPlainDesktopId) {
  EXPECT_EQ(LauncherFileName("Harbour Lane's Guide"), "Harbour-Lane-s-Guide.desktop");
  EXPECT_EQ(LauncherFileName("guide2"), "guide2.desktop");
}

// The uninstaller removes the files it names, and its folder only when that
// is empty, whatever the names hold.
TEST(Uninstaller, RemovesExactlyItsFiles) {
  testing::TempDir dir;
  const std::string folder = (dir / "it's $HOME `x`").string();
  std::filesystem::create_directories(folder);
  const std::vector<std::string> files{folder + "/prog", folder + "/uninstall",
                                       (dir / "launcher.desktop").string()};
  for (const std::string& file : files) testing::WriteFileBytes(file, {'x'});
  testing::WriteFileBytes(dir / "neighbour", {'n'});
  const std::string script = UninstallerScript("Title\n; touch injected", files, folder);
  testing::WriteFileBytes(folder + "/uninstall",
                          std::vector<uint8_t>(script.begin(), script.end()));

  const testing::CommandResult run =
      testing::RunCommand("cd " + testing::Quoted(dir.Path().string()) + " && sh " +
                          testing::Quoted(folder + "/uninstall"));
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<std::string> left;
  for (const auto& item : std::filesystem::directory_iterator(dir.Path())) {
    left.push_back(item.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"neighbour"});
}

TEST(InstallArguments, ReadsTheHeadlessInstall) {
  const auto parsed = ParseInstallArguments(
      {"--install", "--dest", "/tmp/x", "--yes", "--accept-licence", "--password-file", "pw"});
  ASSERT_TRUE(std::holds_alternative<InstallArguments>(parsed));
  const InstallArguments& arguments = std::get<InstallArguments>(parsed);
  EXPECT_TRUE(arguments.install && arguments.yes && arguments.accept_licence);
  EXPECT_EQ(arguments.dest, "/tmp/x");
  EXPECT_EQ(arguments.password_file, "pw");
}

TEST(InstallArguments, WithoutInstallItIsTheWizard) {
  const struct {
    std::vector<std::string> arguments;
    bool no_browser;
  } cases[] = {{{}, false}, {{"--no-browser"}, true}};
  for (const auto& c : cases) {
    const auto parsed = ParseInstallArguments(c.arguments);
    ASSERT_TRUE(std::holds_alternative<InstallArguments>(parsed));
    EXPECT_FALSE(std::get<InstallArguments>(parsed).install);
    EXPECT_EQ(std::get<InstallArguments>(parsed).no_browser, c.no_browser);
  }
}

TEST(InstallArguments, UsageErrors) {
  const struct {
    std::vector<std::string> arguments;
    std::string problem;
  } cases[] = {
      {{"--yes"}, "--yes, --dest, --accept-licence and --password-file need --install"},
      {{"--dest", "/tmp"}, "--yes, --dest, --accept-licence and --password-file need --install"},
      {{"--install", "--no-browser"},
       "--no-browser is for the installer in the browser, not for --install"},
      {{"--install", "--yes", "--dest"}, "--dest needs a value"},
      {{"--install", "--yes", "--password-file", ""}, "--password-file needs a value"},
      {{"--install", "--yes", "--colour"}, "unknown argument --colour"},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseInstallArguments(c.arguments);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.problem;
    EXPECT_EQ(std::get<std::string>(parsed), c.problem);
  }
}

TEST(UserDetailsMailto, CarriesTheDetailsEncoded) {
  const struct {
    std::string address;
    std::string title;
    UserDetails details;
    std::string link;
  } cases[] = {
      {"sales@example.org",
       "Guide",
       {"Ann", "Harbour Co", "ann@example.net"},
       "mailto:sales@example.org?subject=User%20details%3A%20Guide&body=Name%3A%20Ann%0D%0A"
       "Organisation%3A%20Harbour%20Co%0D%0AE-mail%3A%20ann%40example.net%0D%0A"},
      {"a@b.c",
       "R&D?",
       {"Zoë", "x=1&y=2", ""},
       "mailto:a@b.c?subject=User%20details%3A%20R%26D%3F&body=Name%3A%20Zo%C3%AB%0D%0A"
       "Organisation%3A%20x%3D1%26y%3D2%0D%0AE-mail%3A%20%0D%0A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UserDetailsMailto(c.address, c.title, c.details), c.link) << c.title;
  }
}

}  // namespace
}  // namespace quorvex::setup
