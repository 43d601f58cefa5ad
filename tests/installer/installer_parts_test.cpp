// The installer's parts: folder names, places, launchers, the uninstaller's
// text and the command line.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "installer/desktop_entry.h"
#include "installer/icon_picture.h"
#include "installer/install_arguments.h"
#include "installer/install_places.h"
#include "installer/install_questions.h"
#include "installer/installation.h"
#include "tests/support/file_bytes.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace quorvex::setup {
namespace {

// Little-endian numbers of an icon file.
void Put16(std::string& out, uint32_t value) {
  // The low byte goes first and bits above the sixteenth are dropped, so 0x1234 is appended as 34
  // 12.
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>(value >> 8 & 0xff);
}
void Put32(std::string& out, uint32_t value) {
  // The low half goes first, which keeps all four bytes little-endian: 40 becomes 28 00 00 00.
  Put16(out, value & 0xffff);
  Put16(out, value >> 16);
}

// A bitmap picture of an icon file, `side` pixels square, `bits` 24 or 32:
// every pixel (r, g, b, alpha) = `colour`, but the top-left one, which is
// (1, 2, 3) and, by the mask, transparent.
std::string BitmapPicture(uint32_t side, uint32_t bits, const std::array<uint8_t, 4>& colour) {
  std::string picture;
  // The picture begins with a bitmap header that gives its own length, 40 bytes.
  Put32(picture, 40);
  Put32(picture, side);
  // In an icon file the header's height counts the colour rows and the mask rows together, so a
  // 16-pixel picture states 32 here.
  Put32(picture, side * 2);
  Put16(picture, 1);
  Put16(picture, bits);
  // Six zero fields complete the header: 4 + 4 + 4 + 2 + 2 + 24 = 40 bytes. The zero compression
  // field means plain, uncompressed pixels.
  for (int i = 0; i < 6; ++i) Put32(picture, 0);
  // Bitmap rows are padded to a multiple of four bytes. For 16 pixels of 24 bits, (384 + 31) / 32
  // * 4 = 48; for 48 pixels of 32 bits it is 192.
  const size_t row = (side * bits + 31) / 32 * 4;
  for (uint32_t y = 0; y < side; ++y) {  // bottom row first
    std::string line;
    for (uint32_t x = 0; x < side; ++x) {
      // Rows are stored from the bottom up, so the top-left pixel lies at the start of the last
      // row written.
      const bool corner = x == 0 && y == side - 1;
      // A bitmap stores blue, green, red, so `colour` is read backwards, and the corner's (1, 2,
      // 3) is written as 3, 2, 1.
      line += static_cast<char>(corner ? 3 : colour[2]);
      line += static_cast<char>(corner ? 2 : colour[1]);
      line += static_cast<char>(corner ? 1 : colour[0]);
      // A 24-bit pixel has no alpha byte; there the mask below is what marks the corner as
      // transparent.
      if (bits == 32) line += static_cast<char>(corner ? 0 : colour[3]);
    }
    // Fills the row up to its padded length. The 16 and 48 pixel pictures need no filling, but 5
    // pixels of 24 bits would take 15 bytes and grow to 16.
    line.resize(row, '\0');
    picture += line;
  }
  // The mask has one bit per pixel and the same four-byte padding: 4 bytes a row for 16 pixels,
  // and 8 for 48 pixels, although 6 would hold their bits.
  const size_t mask_row = (side + 31) / 32 * 4;
  for (uint32_t y = 0; y < side; ++y) {
    std::string line(mask_row, '\0');
    // The mask runs bottom-up too. The highest bit of a byte is its leftmost pixel, and a set bit
    // means transparent, so 0x80 in the last row marks the top-left corner alone.
    if (y == side - 1) line[0] = static_cast<char>(0x80);
    picture += line;
  }
  return picture;
}

// The start of a PNG file of `side` pixels: its signature and header chunk.
std::string PngPicture(uint32_t side) {
  // The length 16 is given explicitly because the literal contains zero bytes, at which the string
  // would otherwise end. It covers the 8-byte signature, the header chunk's length (13) and its
  // type.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (const uint32_t value : {side, side}) {
    // PNG numbers are big-endian, unlike those of the icon file around them, so the highest byte
    // is appended first.
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>(value >> shift & 0xff);
  }
  // Eight bits per channel and colour type 6 (RGBA), then three zero settings and four zero bytes
  // in the checksum's place. No image data follows, so this picture serves for reading its size or
  // copying it whole, not for decoding.
  return png + std::string("\x08\x06\0\0\0\0\0\0\0", 9);
}

// An icon file of `pictures`, each with the size its directory entry names.
std::string IconFile(const std::vector<std::pair<uint32_t, std::string>>& pictures) {
  std::string ico;
  Put16(ico, 0);
  // Type 1 marks the file as an icon.
  Put16(ico, 1);
  Put16(ico, static_cast<uint32_t>(pictures.size()));
  // Picture data starts after the 6-byte header and one 16-byte entry per picture, so with two
  // pictures the first one lies at offset 38.
  size_t offset = 6 + 16 * pictures.size();
  for (const auto& [side, data] : pictures) {
    // The side has a single byte in the entry, where 0 stands for 256. A 512-pixel picture gets 0
    // as well, so its real size can be told only from the picture itself.
    ico += static_cast<char>(side >= 256 ? 0 : side);
    ico += static_cast<char>(side >= 256 ? 0 : side);
    // Colour count, reserved byte, planes and bit depth stay zero, which leaves the depth to be
    // read from the picture's own header.
    ico += std::string(6, '\0');
    Put32(ico, static_cast<uint32_t>(data.size()));
    Put32(ico, static_cast<uint32_t>(offset));
    offset += data.size();
  }
  // The data must follow in the order of the entries, because the offsets above were added up in
  // that order.
  for (const auto& picture : pictures) ico += picture.second;
  return ico;
}

// Reads four bytes, highest first, so 00 00 00 30 gives 48. The caller must make sure that `at +
// 3` lies inside `bytes`; it is not checked here.
uint32_t Big32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  // The cast to an unsigned byte matters where char is signed: a byte such as 0x89 would otherwise
  // extend its sign over the digits already read.
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// A PNG file LargestIconPicture wrote: its side and its first two pixels
// (RGBA), read back with zlib.
struct ReadBack {
  uint32_t width = 0;
  uint32_t height = 0;
  std::array<uint8_t, 8> first_pixels{};
};
ReadBack ReadPng(const std::string& png) {
  ReadBack read;
  // The signature (8 bytes) and the header chunk's length and type (4 each) come first, so the
  // width is at 16 and the height at 20.
  read.width = Big32(png, 16);
  read.height = Big32(png, 20);
  // A chunk's length stands in the four bytes before its type and its data follows the type. Just
  // the first IDAT chunk is read, so the whole image has to be in that one.
  const size_t idat = png.find("IDAT");
  const uint32_t length = Big32(png, idat - 4);
  // Each row is a filter byte and four bytes per pixel. A 48-pixel picture unpacks to 48 * 193 =
  // 9264 bytes.
  std::vector<uint8_t> raw(static_cast<size_t>(read.height) * (read.width * 4 + 1));
  // zlib takes the buffer's capacity through this variable and puts the unpacked length back into
  // it.
  uLongf raw_size = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef*>(png.data() + idat + 4),
                       length),
            Z_OK);
  // Checking the first row's filter is enough here, since both returned pixels come from that row
  // and are raw values only when it is unfiltered.
  EXPECT_EQ(raw[0], 0);  // no filter
  // Skips the filter byte, then copies two pixels of four bytes each.
  std::copy_n(raw.begin() + 1, 8, read.first_pixels.begin());
  return read;
}

// Separators, control characters and shell or wildcard signs each become one underscore, while
// quotes and UTF-8 letters stay. Dots may remain in "../../etc" because without its slashes it is
// a single name. A text that is blank, "." or ".." names no folder of its own and becomes
// "Program".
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
  // The variants are copies of `user` with one setting changed, so a differing result can be
  // traced to that setting.
  InstallEnvironment root = user;
  root.root = true;
  InstallEnvironment data_home = user;
  data_home.xdg_data_home = (dir / "data").string();
  const struct {
    const char* dest_dir;
    // The table holds references, so the environments have to be declared before it and outlive
    // it.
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
  // An empty or unknown destination falls back to the same place as "Program Files". "Windows"
  // means the data folder, where an XDG setting wins over ~/.local/share, and "Setup Directory"
  // gives back the third argument unchanged, trailing slash included.
  for (const auto& c : cases) {
    EXPECT_EQ(DefaultDestination(c.dest_dir, c.env, "/media/stick/"), c.expected) << c.dest_dir;
  }
  EXPECT_EQ(ApplicationsFolder(user), home + "/.local/share/applications");
  EXPECT_EQ(ApplicationsFolder(data_home), (dir / "data/applications").string());
}

TEST(InstallPlaces, DesktopComesFromTheUsersFolderSettings) {
  testing::TempDir dir;
  const std::string home = (dir / "home").string();
  // `home` is a path that the test never creates, so the expected folders have to come from these
  // settings and not from what exists on the disk.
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
    // Clears the settings file of the previous case; otherwise a case without a file would read
    // the old one.
    std::filesystem::remove_all(dir / "config");
    if (!c.dirs_file.empty()) {
      std::filesystem::create_directories(dir / "config");
      testing::WriteFileBytes(dir / "config/user-dirs.dirs",
                              std::vector<uint8_t>(c.dirs_file.begin(), c.dirs_file.end()));
    }
    // $HOME in the file stands for the environment's `home`, an absolute path is taken as it is,
    // and a relative one is ignored in favour of the default Desktop folder.
    EXPECT_EQ(DesktopFolder(env), c.desktop) << c.dirs_file;
  }
}

// Two layers of escaping meet here. Inside quotes, a backslash goes before ", `, $ and \, and the
// desktop file's string rules then double every backslash. So $ becomes \\$ in the file and one
// backslash becomes four, which the C++ literals below double once more. A percent sign is doubled
// because it would start a field code; an apostrophe needs the quotes but no escape.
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
  // `command -v` fails when the tool is not on the PATH; the test is then skipped instead of
  // failing for a reason that has nothing to do with the launchers.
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
    // The validator also looks at the file's extension, so the launcher is stored under the name
    // the installer would give it.
    const std::filesystem::path file = dir / LauncherFileName(c.title);
    const std::string text =
        DesktopEntry(c.title, c.folder + "/guide", c.folder + "/icon.png", c.folder + "/uninstall");
    testing::WriteFileBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
    const testing::CommandResult result =
        testing::RunCommand("desktop-file-validate " + testing::Quoted(file.string()));
    EXPECT_EQ(result.status, 0) << c.title << "\n" << text << result.output;
    // The validator can print warnings and still exit with 0, so its output has to be empty as
    // well.
    EXPECT_EQ(result.output, "") << c.title << "\n" << text;
  }
}

TEST(DesktopEntry, LauncherFileNameIsAPlainDesktopId) {
  // The space and the apostrophe each turn into a hyphen.
  EXPECT_EQ(LauncherFileName("Harbour Lane's Guide"), "Harbour-Lane-s-Guide.desktop");
  EXPECT_EQ(LauncherFileName("guide2"), "guide2.desktop");
}

// The launcher offers the uninstaller as its action "Uninstall".
TEST(DesktopEntry, UninstallIsAnActionOfTheLauncher) {
  const std::string text =
      DesktopEntry("Guide", "/opt/A B/guide", "/opt/A B/icon.png", "/opt/A B/uninstall");
  // The line breaks on both sides make the search match a whole line, not a part of a longer one.
  EXPECT_NE(text.find("\nActions=uninstall;\n"), std::string::npos) << text;
  EXPECT_NE(
      text.find("\n[Desktop Action uninstall]\nName=Uninstall\nExec=\"/opt/A B/uninstall\"\n"),
      std::string::npos)
      << text;
  // The action's group comes after the entry's own keys.
  EXPECT_LT(text.find("Exec=\"/opt/A B/guide\""), text.find("[Desktop Action"));
}

// The uninstaller asks first and removes the files it names, its folder only
// when that is empty, and the program's state, whatever the names hold; a
// neighbour's files and state stay.
TEST(Uninstaller, AsksThenRemovesExactlyItsFilesAndState) {
  const struct {
    const char* what;
    const char* arguments;
    const char* dialog;  // the stand-in zenity's script; nullptr: there is none
    bool removed;
  } cases[] = {
      {"--yes: no question", "--yes", nullptr, true},
      {"the dialog answers Remove", "", "exit 0", true},
      {"the dialog answers Keep", "", "exit 1", false},
      {"no terminal and no dialog", "", nullptr, false},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh tree, as the script really deletes files in it.
    testing::TempDir dir;
    // The apostrophe would end a single-quoted shell string, and $HOME and the backticks would be
    // expanded outside one, so the script finds this folder only if it quotes the name correctly.
    const std::string folder = (dir / "apps/it's $HOME `x`").string();
    std::filesystem::create_directories(folder);
    // The list includes the uninstaller itself and a launcher outside the program's folder.
    const std::vector<std::string> files{folder + "/prog", folder + "/uninstall",
                                         (dir / "apps/launcher.desktop").string()};
    for (const std::string& file : files) testing::WriteFileBytes(file, {'x'});
    testing::WriteFileBytes(dir / "apps/neighbour", {'n'});
    const std::filesystem::path state = dir / "state/quorvex-viewer";
    std::filesystem::create_directories(state / "profiles/42/Default");
    std::filesystem::create_directories(state / "profiles/77");
    // Programs 42 and 77 get the same kinds of state, so removing too much shows up at 77. The log
    // belongs to neither and has to stay.
    for (const char* name : {"42", "favourites-42", "77", "favourites-77", "browser.log",
                             "profiles/42/Default/Preferences"}) {
      testing::WriteFileBytes(state / name, {'s'});
    }
    // The title holds a line break and a shell command, which the script must carry as mere text.
    // The state names for "42" are 42, favourites-42 and profiles/42.
    const std::string script =
        UninstallerScript("Title\n; touch injected", files, folder, ProgramStateNames("42"));
    // Replaces the placeholder written above with the real script, which therefore deletes its own
    // file while it runs.
    testing::WriteFileBytes(folder + "/uninstall",
                            std::vector<uint8_t>(script.begin(), script.end()));
    // The only programs it finds are the shell's tools and the stand-in.
    const std::filesystem::path bin = dir / "bin";
    std::filesystem::create_directories(bin);
    for (const char* tool : {"sh", "rm", "rmdir"}) {
      std::filesystem::create_symlink("/bin/" + std::string(tool), bin / tool);
    }
    // Without this file the search for zenity fails even on a machine that has it, because PATH
    // will hold `bin` alone.
    if (c.dialog != nullptr) {
      const std::string zenity = "#!/bin/sh\n" + std::string(c.dialog) + "\n";
      testing::WriteFileBytes(bin / "zenity", std::vector<uint8_t>(zenity.begin(), zenity.end()));
      // The shell runs a program found through PATH only if it is executable.
      std::filesystem::permissions(bin / "zenity", std::filesystem::perms::owner_all);
    }

    // The script is passed to /bin/sh by its full path, so it needs no execute permission.
    // XDG_STATE_HOME keeps it away from the real user's state, and /dev/null as input means there
    // is no terminal to ask at.
    const testing::CommandResult run = testing::RunCommand(
        "cd " + testing::Quoted(dir.Path().string()) + " && PATH=" + testing::Quoted(bin.string()) +
        " XDG_STATE_HOME=" + testing::Quoted((dir / "state").string()) + " /bin/sh " +
        testing::Quoted(folder + "/uninstall") + " " + c.arguments + " </dev/null");
    // Keeping the program, whether by choice or because nobody could be asked, ends with status 1.
    EXPECT_EQ(run.status, c.removed ? 0 : 1) << c.what << ": " << run.output;
    // The whole tree is compared as a set of relative paths, so a file left behind and a file
    // wrongly deleted both make the test fail. The tools in `bin` are left out.
    std::set<std::string> left;
    for (const auto& item : std::filesystem::recursive_directory_iterator(dir.Path())) {
      const std::string name = item.path().lexically_relative(dir.Path()).string();
      if (!name.starts_with("bin")) left.insert(name);
    }
    // What remains in every case. After a removal the program's folder is gone because it became
    // empty, while `apps` and `profiles` still hold a neighbour's things.
    std::set<std::string> expected{"apps",
                                   "apps/neighbour",
                                   "state",
                                   "state/quorvex-viewer",
                                   "state/quorvex-viewer/profiles",
                                   "state/quorvex-viewer/profiles/77",
                                   "state/quorvex-viewer/77",
                                   "state/quorvex-viewer/favourites-77",
                                   "state/quorvex-viewer/browser.log"};
    // When nothing is removed, the program's folder, files, launcher and state are expected on top
    // of that.
    if (!c.removed) {
      for (const char* kept :
           {"apps/it's $HOME `x`", "apps/it's $HOME `x`/prog", "apps/it's $HOME `x`/uninstall",
            "apps/launcher.desktop", "state/quorvex-viewer/42",
            "state/quorvex-viewer/favourites-42", "state/quorvex-viewer/profiles/42",
            "state/quorvex-viewer/profiles/42/Default",
            "state/quorvex-viewer/profiles/42/Default/Preferences"}) {
        expected.insert(kept);
      }
    }
    EXPECT_EQ(left, expected) << c.what;
  }
}

// The launcher shows the icon file's largest picture up to 256 pixels, not
// its first: a stored PNG picture as it is, a bitmap as a PNG file with its
// transparency.
TEST(LargestIconPicture, TakesTheLargestPictureUpTo256Pixels) {
  const std::array<uint8_t, 4> red{200, 10, 20, 255};
  // The alpha of 128 shows that a 32-bit picture's partial transparency survives the conversion.
  // The 24-bit `red` has no alpha of its own and is expected to come out opaque, 255.
  const std::array<uint8_t, 4> blue{10, 20, 200, 128};
  const std::string small = BitmapPicture(16, 24, red);
  const std::string large = BitmapPicture(48, 32, blue);
  // The cut-off file keeps 60 bytes: 22 of header and entry and 38 of the picture, less than its
  // 40-byte bitmap header. The 512-pixel entry reads as 256, so passing it over takes a look into
  // the PNG data.
  const struct {
    const char* what;
    std::string ico;
    uint32_t side;  // of the picture taken; 0: none
    std::array<uint8_t, 4> colour;
  } cases[] = {
      {"bitmaps, the small one first", IconFile({{16, small}, {48, large}}), 48, blue},
      {"bitmaps, the large one first", IconFile({{48, large}, {16, small}}), 48, blue},
      {"a 24-bit bitmap with its mask", IconFile({{16, small}}), 16, red},
      {"too large a PNG picture is passed over", IconFile({{512, PngPicture(512)}, {16, small}}),
       16, red},
      {"a picture that lies outside the file", IconFile({{16, small}}).substr(0, 60), 0, red},
      {"not an icon file", "GIF89a", 0, red},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> png = LargestIconPicture(c.ico);
    // This has to be an ASSERT, since the code below dereferences the result whenever a picture
    // came back.
    ASSERT_EQ(png.has_value(), c.side != 0) << c.what;
    if (!png) continue;
    const ReadBack read = ReadPng(*png);
    EXPECT_EQ(read.width, c.side) << c.what;
    EXPECT_EQ(read.height, c.side) << c.what;
    // The top-left pixel is the transparent one; the next has the colour.
    EXPECT_EQ(read.first_pixels[3], 0) << c.what;
    // Bytes 4 to 7 are the second pixel of the top row, the first one with the ordinary colour.
    EXPECT_EQ(std::vector<uint8_t>(read.first_pixels.begin() + 4, read.first_pixels.end()),
              std::vector<uint8_t>(c.colour.begin(), c.colour.end()))
        << c.what;
  }
  // The entry's size byte is 0 here and has to count as 256, or the 48-pixel bitmap would win. The
  // result must equal the stored bytes exactly.
  const std::string stored = PngPicture(256);
  EXPECT_EQ(LargestIconPicture(IconFile({{48, large}, {256, stored}, {16, small}})), stored);
}

TEST(ProgramStateNames, AsTheViewerNamesThem) {
  EXPECT_EQ(ProgramStateNames("1234567"),
            (std::vector<std::string>{"1234567", "favourites-1234567", "profiles/1234567"}));
  // An id that isn't plain digits is written as "x" and the hex of all its bytes: '.', '.', '/',
  // 'x' are 2e, 2e, 2f, 78. No slash or dot is left that could lead out of the state folder.
  EXPECT_EQ(ProgramStateNames("../x"),
            (std::vector<std::string>{"x2e2e2f78", "favourites-x2e2e2f78", "profiles/x2e2e2f78"}));
  // An empty id gives no names at all; a bare "profiles/" would stand for every program's
  // profiles.
  EXPECT_EQ(ProgramStateNames(""), std::vector<std::string>{});
}

TEST(InstallArguments, ReadsTheHeadlessInstall) {
  const auto parsed = ParseInstallArguments(
      {"--install", "--dest", "/tmp/x", "--yes", "--accept-licence", "--password-file", "pw"});
  // The parser returns either the arguments or a problem text. The ASSERT stops the test here, as
  // std::get would throw on the other alternative.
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
  // An empty command line is valid and leaves both flags off.
  for (const auto& c : cases) {
    const auto parsed = ParseInstallArguments(c.arguments);
    ASSERT_TRUE(std::holds_alternative<InstallArguments>(parsed));
    EXPECT_FALSE(std::get<InstallArguments>(parsed).install);
    EXPECT_EQ(std::get<InstallArguments>(parsed).no_browser, c.no_browser);
  }
}

// Options of the headless install are refused without --install, and --no-browser is refused with
// it. A value counts as missing both at the end of the line and when it is an empty string.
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
    // On failure the variant holds the message itself, which is compared word for word.
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.problem;
    EXPECT_EQ(std::get<std::string>(parsed), c.problem);
  }
}

// The address stays as it is, while the subject and body are percent-encoded: a space is %20, a
// line ends in %0D%0A, and ë is its two UTF-8 bytes, %C3%AB. Encoding &, = and ? keeps a user's
// text from starting a new field of the link. An empty e-mail still gets its line.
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
