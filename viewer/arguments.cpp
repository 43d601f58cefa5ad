#include "viewer/arguments.h"

#include <charconv>

namespace quorvex::viewer {
namespace {

int PortOf(const std::string& text) {
  int port = 0;
  const char* end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, port);
  if (text.empty() || error != std::errc() || last != end || port < 1 || port > 65535) {
    throw UsageError("--port takes a number from 1 to 65535, not '" + text + "'");
  }
  return port;
}

}  // namespace

Options ParseArguments(const std::vector<std::string>& arguments) {
  Options options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--no-browser") {
      options.no_browser = true;
    } else if (argument == "--port") {
      if (i + 1 == arguments.size()) throw UsageError("--port needs a number");
      options.port = PortOf(arguments[++i]);
    } else if (argument.starts_with("--port=")) {
      options.port = PortOf(argument.substr(7));
    } else {
      throw UsageError("unknown argument '" + argument + "'");
    }
  }
  return options;
}

std::string HelpText() {
  return "Usage: quorvex-viewer [--no-browser] [--port N]\n"
         "\n"
         "Shows the web site stored in this program in a browser window. A program\n"
         "compiled with a separate data file holds no site: it shows the one in its\n"
         "data file, its own path with .dat appended (site.dat beside site). The site\n"
         "is served to this computer only, at 127.0.0.1, and only to the window\n"
         "the program opens. The program ends by itself a little while after the\n"
         "last window of the site has been closed.\n"
         "\n"
         "Options:\n"
         "  --no-browser  open no browser: print the site's address on one line and\n"
         "                serve it until interrupted (Ctrl+C or SIGTERM); the\n"
         "                address opens the site once, in one browser\n"
         "  --port N      serve on port N instead of a free port\n"
         "  --help        show this help and exit\n"
         "  --version     show the version and exit\n";
}

}  // namespace quorvex::viewer
