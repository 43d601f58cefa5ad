#pragma once

#include <stdexcept>
#include <string>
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

// The text --help prints.
std::string HelpText();

}  // namespace quorvex::viewer
