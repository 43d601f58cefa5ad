// The compile's progress as the command line shows it: names shortened in
// their middle to fit, sizes in decimal units, and a line that ends at 100 %.
#include "cli/progress_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/compile_cli_port.h"
#include "tests/support/environment_override.h"

namespace quorvex {
namespace {

// Whether `text` is valid UTF-8: no sequence cut or broken.
bool IsWholeUtf8(std::string_view text) {
  // Each turn takes one sequence, its length read from the high bits of the lead byte. For "€" (E2
  // 82 AC), 0xE2 >> 4 is 14, so it is 3 bytes. A continuation byte in the lead's place, such as
  // 0x82, matches no pattern and gets length 0.
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80       ? 1
                          : lead >> 5 == 6  ? 2
                          : lead >> 4 == 14 ? 3
                          : lead >> 3 == 30 ? 4
                                            : 0;
    // Tested before the inner loop, so that loop never reads past the end; length 0 has to fail
    // here too, or `i` would never advance.
    if (length == 0 || i + length > text.size()) return false;
    for (size_t j = 1; j < length; ++j) {
      if ((static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

TEST(ProgressFormatTest, NamesAreShortenedInTheirMiddleToTheWidth) {
  struct Case {
    std::string text;
    size_t columns;
    std::string shown;
  };
  const std::string path = "library/python/3.11/os.html";  // 27 characters
  // Whole folders go first: at 26 the 27 characters become 24, as "3.11" is dropped at once, not
  // letter by letter. From 16 down the first folder loses letters, and at 8 the slash before the
  // name goes as well. Below that the name itself is cut, keeping both ends.
  const Case cases[] = {
      {path, 80, path},
      {path, 27, path},
      {path, 26, "library/python/…/os.html"},
      {path, 20, "library/…/os.html"},
      {path, 17, "library/…/os.html"},
      {path, 16, "library…/os.html"},
      {path, 10, "l…/os.html"},
      {path, 9, "…/os.html"},
      {path, 8, "…os.html"},
      {path, 6, "os…tml"},  // the name alone is too long: its ends stay
      {path, 2, "…l"},
      {path, 1, "…"},
      {path, 0, ""},
      {"a-very-long-file-name.html", 11, "a-ver….html"},
      {"dir/", 3, "d…/"},
      // Multi-byte names: counted in characters and never cut inside one.
      {"musée/été/café-crème.html", 25, "musée/été/café-crème.html"},
      {"musée/été/café-crème.html", 23, "musée/…/café-crème.html"},
      {"musée/été/café-crème.html", 22, "musée…/café-crème.html"},
      {"日本語/ページ/説明.html", 13, "日本語/…/説明.html"},
      {"日本語/ページ/説明.html", 9, "…/説明.html"},
      {"日本語/ページ/説明.html", 8, "…説明.html"},
      {"日本語/ページ/説明.html", 5, "説明…ml"},
      {"€€€€€€", 3, "€…€"},
  };
  for (const Case& c : cases) {
    const std::string shown = ShortenMiddle(c.text, c.columns);
    EXPECT_EQ(shown, c.shown) << c.text << " in " << c.columns;
    // The ellipsis counts as one character though it takes three bytes, so the width is compared
    // with CharacterCount and not with size().
    EXPECT_LE(CharacterCount(shown), c.columns) << c.text << " in " << c.columns;
    EXPECT_TRUE(IsWholeUtf8(shown)) << c.text << " in " << c.columns;
  }
}

TEST(ProgressFormatTest, NoWidthCutsAUtf8SequenceAndEveryResultFits) {
  for (const std::string text : {"données/élève/🚲-atelier/café.html", "ÅÄÖåäö/ß/€/café.html"}) {
    // The widths run from 0, where nothing may be shown, to one more than the text needs.
    for (size_t columns = 0; columns <= CharacterCount(text) + 1; ++columns) {
      const std::string shown = ShortenMiddle(text, columns);
      EXPECT_TRUE(IsWholeUtf8(shown)) << text << " in " << columns << ": " << shown;
      EXPECT_LE(CharacterCount(shown), columns) << text << " in " << columns << ": " << shown;
      // From 11 characters on, the file name with its slash and the ellipsis fit, so the name has
      // to be shown whole.
      if (columns >= CharacterCount("…/café.html")) {
        EXPECT_TRUE(shown.ends_with("/café.html") || shown == text) << columns << ": " << shown;
      }
    }
  }
}

TEST(ProgressFormatTest, SizesAreInDecimalUnitsWithOneDecimal) {
  struct Case {
    int64_t bytes;
    std::string shown;
  };
  // The unit is chosen after rounding: 999'949 is 999.9 kB, but 999'950 would round to 1000.0 and
  // so moves up to MB. GB is the largest unit, so thousands of them stay GB.
  const Case cases[] = {
      {0, "0 B"},
      {999, "999 B"},
      {1000, "1.0 kB"},
      {1550, "1.6 kB"},
      {999'949, "999.9 kB"},
      {999'950, "1.0 MB"},  // not "1000.0 kB"
      {16'600'000, "16.6 MB"},
      {16'649'999, "16.6 MB"},
      {2'000'000'000, "2.0 GB"},
      {3'456'000'000'000, "3456.0 GB"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatSize(c.bytes), c.shown) << c.bytes;
}

TEST(ProgressFormatTest, LineFitsTheTerminalLeavingTheLastColumnFree) {
  const ProgressState state{.step = "Adding files",
                            .done = 512,
                            .total = 1063,
                            .file = "library/python/3.11/os.html",
                            .percent = 48};
  // The bar has 20 cells and rounds down: 48 % is 9.6 cells, shown as 9.
  EXPECT_EQ(ProgressLine(state, 80),
            "[#########...........]  48% Adding files 512/1063 library/python/3.11/os.html");
  // At 70 columns 69 may be used. Bar, percent, step and count with their blanks take 50, which
  // leaves 19 for the name: its 17-character form fits.
  EXPECT_EQ(ProgressLine(state, 70),
            "[#########...........]  48% Adding files 512/1063 library/…/os.html");
  // Narrower than the bar needs: the bar goes first, then the name shrinks.
  EXPECT_EQ(ProgressLine(state, 40), " 48% Adding files 512/1063 lib…/os.html");
  // The 27 usable columns are filled by the text and the blank before a name, so the name is left
  // out with its blank.
  EXPECT_EQ(ProgressLine(state, 28), " 48% Adding files 512/1063");
  EXPECT_EQ(ProgressLine(state, 10), " 48% Addi");
  // Starts at 1 because the line has to be shorter than the width, which no line can be at 0; at 1
  // it has to be empty.
  for (size_t columns = 1; columns <= 100; ++columns) {
    EXPECT_LT(CharacterCount(ProgressLine(state, columns)), columns) << columns;
  }
  EXPECT_EQ(PlainProgressLine(state), "Adding files 512/1063 48%");
}

// The events of a compile of a site of three files, as the compiler sends
// them to its port.
void SendCompile(CompilePort& port) {
  port.ShowAction("Preparing For Compilation");
  port.ShowFile("");
  port.ShowTotalProgress(0);
  port.ShowAction("Creating Web Preferences");
  port.ShowAction("Adding The AVI File");
  // This name is not a file of the site, so it must not be counted: the first site file is still
  // 1/3.
  port.ShowFile("WebPrefs");
  port.ShowAction("Parsing And Adding Components Of WebSite");
  // The compile's total follows the bytes: a third of them in each file,
  // the last tenth when the program is written.
  int total = 0;
  // Each file adds 15 twice, so the total stands at 30, 60 and 90 after the three files.
  for (const char* file : {"/s/site/index.html", "/s/site/a/b.html", "/s/site/c.css"}) {
    port.ShowFile(file);
    port.ShowTotalProgress(total += 15);
    port.ShowTotalProgress(total += 15);
  }
  port.ShowAction("Writing The Program");
  port.ShowTotalProgress(100);
  port.ShowAction("Compilation Completed Successfully");
  port.ShowFile("Cleaning up");
  port.ShowAction("");
}

TEST(ProgressFormatTest, PlainLinesTellEachStepAndTheFilesWithoutCarriageReturns) {
  std::ostringstream shown;
  {
    // The port lives in a block of its own so that whatever it writes when destroyed is in `shown`
    // before the text is compared.
    CliCompilePort port(false, &shown, ProgressStyle::kLines);
    port.SetSite("/s/site", 3);
    SendCompile(port);
  }
  // A line appears when the step, the count or the percent changes. The first three events make
  // one line, while the second file gives a new one at an unchanged 30 %. The messages after 100 %
  // add none.
  EXPECT_EQ(shown.str(),
            "Preparing 0%\n"
            "Writing the viewer's settings 0%\n"
            "Adding the animation 0%\n"
            "Adding files 1/3 0%\n"
            "Adding files 1/3 15%\n"
            "Adding files 1/3 30%\n"
            "Adding files 2/3 30%\n"
            "Adding files 2/3 45%\n"
            "Adding files 2/3 60%\n"
            "Adding files 3/3 60%\n"
            "Adding files 3/3 75%\n"
            "Adding files 3/3 90%\n"
            "Writing the program 90%\n"
            "Writing the program 100%\n");
}

TEST(ProgressFormatTest, TerminalLineCountsTheSiteFilesAndEndsAtAHundredPercent) {
  // The output goes to a string, not a terminal, so the width is fixed here; the expected lines
  // need one that leaves room for the bar.
  const testing::EnvironmentOverride columns("COLUMNS", "80");
  std::ostringstream shown;
  {
    CliCompilePort port(false, &shown, ProgressStyle::kTerminal);
    // The folder ends in a slash here and not in the test of the plain lines; names have to come
    // out relative to it either way, as "a/b.html".
    port.SetSite("/s/site/", 3);
    SendCompile(port);
  }
  const std::string text = shown.str();
  std::vector<std::string> lines;
  // Each redraw is a carriage return, the line, and the escape sequence that erases the rest of
  // the row. The text between the two is collected, so clearing the line gives an empty string.
  for (size_t at = 0; (at = text.find('\r', at)) != std::string::npos; ++at) {
    const size_t end = text.find("\033[K", at);
    lines.push_back(text.substr(at + 1, end - at - 1));
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "") << "the line is cleared at the end";
  // The empty last entry has no percent, and std::stoi below would throw on it.
  lines.pop_back();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "[######..............]  30% Adding files 1/3 index.html"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "[############........]  60% Adding files 2/3 a/b.html"),
            lines.end());
  EXPECT_EQ(lines.back(), "[####################] 100% Done");
  int last_percent = 0;
  for (const std::string& line : lines) {
    // Parsing starts after the bar; std::stoi skips the blanks and stops at the "%", so "]  30%
    // Adding" gives 30.
    const int percent = std::stoi(line.substr(line.find(']') + 1));
    EXPECT_GE(percent, last_percent) << "the progress never goes back: " << line;
    last_percent = percent;
  }
}

}  // namespace
}  // namespace quorvex
