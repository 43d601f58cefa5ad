#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::viewer {

// A command line the viewer does not understand; the message says why.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Options {
  bool help = false;
  bool version = false;
  bool no_browser = false;  // serve and print the start URL; open no browser
  int port = 0;             // 0: a free port
  // Seconds to wait for the browser window to report before telling the user
  // how to open the site by hand.
  int window_wait = 30;
};

// Reads the arguments after the program name. Throws UsageError.
Options ParseArguments(const std::vector<std::string>& arguments);

// The name the program is called by, for its messages: the base name of
// `argv0` (a compiled site's program carries a name of its author's), shown
// escaped as platform/shown_text.h does; `fallback` when `argv0` is null or
// names nothing.
std::string ProgramName(const char* argv0, std::string_view fallback);

// The text --help prints, `program` (a ProgramName) naming the program.
std::string HelpText(std::string_view program);

// The line --no-browser prints on standard error after the address: what to
// do with it, and how to stop.
std::string NoBrowserHint(std::string_view program);

}  // namespace quorvex::viewer
