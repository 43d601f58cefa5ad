/*
 * Answers a compile's questions without waiting and turns its step, file and percentage calls into
 * progress output. The Show methods update one shared state, in which the current step's name
 * decides whether files are counted. Depending on the style, that state is redrawn in place on one
 * terminal line or written as plain lines. SetSite has to come before the site step, which reads
 * its folder and count.
 */
#include "cli/compile_cli_port.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include "cli/terminal_text.h"
#include "platform/interrupt_watch.h"
#include "platform/shown_text.h"
#include "project/text_lines.h"

namespace quorvex {
namespace {

constexpr size_t kDefaultColumns = 80;

// The compile page's step texts in the words of the command line. The step
// that adds the site's files is the one whose files are counted.
struct StepName {
  std::string_view page_text;
  std::string_view shown;
};
// This and kDone are compared with the current step as well as shown, so the table must keep using
// the constants.
constexpr std::string_view kAddingFiles = "Adding files";
constexpr std::string_view kDone = "Done";
constexpr StepName kStepNames[] = {
    {"Preparing For Compilation", "Preparing"},
    {"Creating Web Preferences", "Writing the viewer's settings"},
    {"Adding The AVI File", "Adding the animation"},
    {"Parsing And Adding Components Of WebSite", kAddingFiles},
    {"Writing The Program", "Writing the program"},
    {"Creating The Installation Package", "Making the installation package"},
    {"Compilation Completed Successfully", kDone},
};

std::string ShownStep(std::string_view page_text) {
  for (const StepName& step : kStepNames) {
    if (step.page_text == page_text) return std::string(step.shown);
  }
  // A step missing from the table is still shown, in its own escaped text.
  return ShownText(page_text);
}

// The width of the terminal on standard error: $COLUMNS, else what the
// terminal tells, else 80.
size_t TerminalColumns() {
  if (const char* columns = std::getenv("COLUMNS")) {
    const std::string_view text(columns);
    size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole variable must be a positive number: "120" is used, while "120x" and "0" fall
    // through to the terminal's own width.
    if (error == std::errc() && end == text.data() + text.size() && value > 0) return value;
  }
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultColumns;
}

}  // namespace

CliCompilePort::CliCompilePort(bool overwrite, std::ostream* progress, ProgressStyle style,
                               std::ostream* warnings)
    : overwrite_(overwrite),
      progress_(progress),
      style_(progress == nullptr ? ProgressStyle::kNone : style),
      warnings_(warnings) {}

CliCompilePort::~CliCompilePort() { Clear(); }

void CliCompilePort::SetSite(const std::string& web_dir, int files) {
  // The closing slash keeps the prefix test to whole folder names: "/srv/site/" matches
  // "/srv/site/a.htm" but not "/srv/site2/a.htm".
  web_dir_ = web_dir.ends_with('/') ? web_dir : web_dir + "/";
  site_files_ = files;
}

MessageAnswer CliCompilePort::Ask(MessageKind, std::string_view, std::string_view text,
                                  MessageButtons) {
  throw std::runtime_error(std::string(text));
}

bool CliCompilePort::AskOverwrite(std::string_view text) {
  if (overwrite_) return true;
  throw std::runtime_error(std::string(text) + " (--overwrite replaces it)");
}

bool CliCompilePort::AskAbort(std::string_view) { return true; }

CompletedAnswer CliCompilePort::AskCompleted(std::string_view, bool) {
  return CompletedAnswer::kClose;
}

void CliCompilePort::ReportCompleted(std::string_view text) {
  if (warnings_ == nullptr || Quiet) return;
  // Clearing is needed only when both go to the same stream, or the message would run into the
  // drawn line.
  if (warnings_ == progress_) Clear();
  for (const std::string& line : ParseLines(text)) {
    if (!line.empty()) *warnings_ << "quorvexc: " << MessageLine(line) << '\n';
  }
  *warnings_ << std::flush;
}

std::optional<std::string> CliCompilePort::ChooseSaveFile(const FileDialogOptions&) {
  throw std::runtime_error(
      "The project names no output file (WebExFile); give one with --output PATH");
}

void CliCompilePort::Pump() {
  if (interrupt_passed_on_ || !OnInterrupt || !InterruptWatch::Requested()) return;
  // Set before the call, so that a Pump reached from within OnInterrupt returns at once.
  interrupt_passed_on_ = true;
  OnInterrupt();
}

bool CliCompilePort::InSiteStep() const { return state_.step == kAddingFiles; }

void CliCompilePort::ShowAction(std::string_view text) {
  // The end of the compile ("" once it has cleaned up) is not drawn.
  if (text.empty()) return;
  state_.step = ShownStep(text);
  state_.file.clear();
  if (InSiteStep()) {
    state_.done = 0;
    state_.total = site_files_;
  } else {
    state_.total = 0;
  }
  if (state_.step == kDone) state_.percent = 100;
  // The site step gets no line here because ShowFile writes its lines, starting with the first
  // file.
  if (style_ == ProgressStyle::kLines && state_.step != kDone && !InSiteStep()) {
    *progress_ << PlainProgressLine(state_) << '\n' << std::flush;
  }
  Draw();
}

void CliCompilePort::ShowFile(std::string_view text) {
  if (InSiteStep() && !text.empty()) {
    ++state_.done;
    state_.file = ShownText(text.starts_with(web_dir_) ? text.substr(web_dir_.size()) : text);
    if (style_ == ProgressStyle::kLines) {
      // With 25 files, files 1 and 2 give tenth 0 and file 3 gives 30 / 25 = 1, so lines appear at
      // files 1, 3, 5 and so on. A total of 0 stays at tenth 0 and avoids the division.
      const int tenth = state_.total > 0 ? state_.done * 10 / state_.total : 0;
      if (tenth != plain_tenth_) {
        plain_tenth_ = tenth;
        *progress_ << PlainProgressLine(state_) << '\n' << std::flush;
      }
    }
  } else if (!InSiteStep() && state_.step != kDone) {
    state_.file = ShownText(text);
  }
  Draw();
}

void CliCompilePort::ShowTotalProgress(int percent) {
  if (percent == state_.percent) return;
  state_.percent = percent;
  // A plain line for each tenth of the bytes, so that a large file shows its
  // progress in a log too.
  if (style_ == ProgressStyle::kLines && percent / 10 > plain_percent_tenth_) {
    // Going from 9 to 10 percent writes a line, 11 to 19 write none, and a jump from 8 to 35
    // writes just one. A percentage that falls back writes nothing.
    plain_percent_tenth_ = percent / 10;
    *progress_ << PlainProgressLine(state_) << '\n' << std::flush;
  }
  Draw();
}

void CliCompilePort::ReportPassedOver(std::string_view path, std::string_view reason) {
  ReportWarning(std::string(path) + ": " + std::string(reason));
}

void CliCompilePort::ReportWarning(std::string_view text) {
  if (warnings_ == nullptr) return;
  // The warning takes the progress line's place; the next step draws it anew.
  if (warnings_ == progress_) Clear();
  *warnings_ << "quorvexc: warning: " << MessageLine(text) << '\n' << std::flush;
}

void CliCompilePort::Draw() {
  if (style_ != ProgressStyle::kTerminal) return;
  *progress_ << "\r" << ProgressLine(state_, TerminalColumns()) << "\033[K" << std::flush;
  // Lets Clear wipe the line only when one is standing, so the other styles never receive its
  // control codes.
  drawn_ = true;
}

void CliCompilePort::Clear() {
  if (!drawn_) return;
  *progress_ << "\r\033[K" << std::flush;
  drawn_ = false;
}

}  // namespace quorvex
