#include "cli/compile_cli_port.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/interrupt_watch.h"

namespace quorvex {
namespace {

constexpr int kBarWidth = 20;
constexpr int kDefaultColumns = 80;

int TerminalColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultColumns;
}

// The end of `text` that fits in `width` columns, "..." marking a cut.
std::string Tail(std::string_view text, size_t width) {
  if (text.size() <= width) return std::string(text);
  if (width <= 3) return std::string(width, '.');
  return "..." + std::string(text.substr(text.size() - (width - 3)));
}

}  // namespace

CliCompilePort::CliCompilePort(bool overwrite, std::ostream* terminal, std::ostream* warnings)
    : overwrite_(overwrite), terminal_(terminal), warnings_(warnings) {}

CliCompilePort::~CliCompilePort() {
  if (drawn_) *terminal_ << "\r\033[K" << std::flush;
}

MessageAnswer CliCompilePort::Ask(MessageKind, std::string_view, std::string_view text,
                                  MessageButtons) {
  throw std::runtime_error(OnOneLine(text));
}

bool CliCompilePort::AskOverwrite(std::string_view text) {
  if (overwrite_) return true;
  throw std::runtime_error(OnOneLine(text) + " (--overwrite replaces it)");
}

bool CliCompilePort::AskAbort(std::string_view) { return true; }

std::optional<std::string> CliCompilePort::ChooseSaveFile(const FileDialogOptions&) {
  throw std::runtime_error(
      "The project names no output file (WebExFile); give one with --output PATH");
}

void CliCompilePort::Pump() {
  if (interrupt_passed_on_ || !OnInterrupt || !InterruptWatch::Requested()) return;
  interrupt_passed_on_ = true;
  OnInterrupt();
}

void CliCompilePort::ShowAction(std::string_view text) {
  action_ = text;
  total_percent_ = 0;
  Draw();
}

void CliCompilePort::ShowFile(std::string_view text) {
  file_ = text;
  Draw();
}

void CliCompilePort::ShowTotalProgress(int percent) {
  if (percent == total_percent_) return;
  total_percent_ = percent;
  Draw();
}

void CliCompilePort::ReportPassedOver(std::string_view path, std::string_view reason) {
  if (warnings_ == nullptr) return;
  // The warning takes the progress line's place; the next step draws it anew.
  if (drawn_ && warnings_ == terminal_) *terminal_ << "\r\033[K";
  *warnings_ << "quorvexc: warning: " << OnOneLine(path) << ": " << OnOneLine(reason) << '\n'
             << std::flush;
}

void CliCompilePort::Draw() {
  if (terminal_ == nullptr) return;
  const int filled = total_percent_ * kBarWidth / 100;
  std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] ";
  const std::string percent = std::to_string(total_percent_);
  line += std::string(3 - percent.size(), ' ') + percent + "% " + action_;
  if (!file_.empty()) line += ": ";
  const size_t columns = static_cast<size_t>(TerminalColumns() - 1);
  if (line.size() < columns) line += Tail(file_, columns - line.size());
  *terminal_ << "\r" << line.substr(0, columns) << "\033[K" << std::flush;
  drawn_ = true;
}

}  // namespace quorvex
