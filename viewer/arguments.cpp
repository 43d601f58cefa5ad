/*
 * Turns the command line into Options and supplies the texts that name the program. ParseArguments
 * goes through the arguments once, passes numbers to NumberOf for checking and throws UsageError
 * at the first thing it cannot accept. ProgramName yields the name that HelpText and NoBrowserHint
 * put into their texts.
 */
#include "viewer/arguments.h"

#include <charconv>

#include "platform/shown_text.h"

namespace quorvex::viewer {
namespace {

// The number `text` spells for `option`, `least` to `most`.
int NumberOf(const std::string& option, const std::string& text, int least, int most) {
  int number = 0;
  const char* end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, number);
  // The whole text must be the number: "80x" stops before the end, "+80" and " 80" do not parse,
  // and a value too large for int sets error. "-5" parses, but falls below least.
  if (text.empty() || error != std::errc() || last != end || number < least || number > most) {
    throw UsageError(option + " takes a number from " + std::to_string(least) + " to " +
                     std::to_string(most) + ", not '" + text + "'");
  }
  return number;
}

// The callers pass 1 as the least port, so the 0 that stands for a free port in Options can only
// come from leaving the option out.
constexpr int kMostPort = 65535;
constexpr int kMostWindowWait = 3600;

}  // namespace

// When an option is repeated, the last value counts. --help and --version only set flags, so a
// mistake later in the line still throws.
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
    } else if (argument == "--port" || argument == "--window-wait") {
      if (i + 1 == arguments.size()) throw UsageError(argument + " needs a number");
      // The next argument is taken as the value whatever it looks like, so "--port --help" fails
      // as a bad number. Advancing i keeps the value from being read as an option of its own.
      const std::string& value = arguments[++i];
      if (argument == "--port") {
        options.port = NumberOf(argument, value, 1, kMostPort);
      } else {
        options.window_wait = NumberOf(argument, value, 1, kMostWindowWait);
      }
    } else if (argument.starts_with("--port=")) {
      // 7 is the length of "--port=", and 14 below that of "--window-wait="; a renamed option
      // needs a new count. An empty rest, as in "--port=", is refused by NumberOf.
      options.port = NumberOf("--port", argument.substr(7), 1, kMostPort);
    } else if (argument.starts_with("--window-wait=")) {
      options.window_wait = NumberOf("--window-wait", argument.substr(14), 1, kMostWindowWait);
    } else {
      throw UsageError("unknown argument '" + argument + "'");
    }
  }
  return options;
}

std::string ProgramName(const char* argv0, std::string_view fallback) {
  // A string_view must not be made from a null pointer, hence the test.
  std::string_view name = argv0 == nullptr ? "" : argv0;
  while (name.ends_with('/')) name.remove_suffix(1);
  // "/opt/site" gives "site", and so does "/opt/site/" once its last slash is gone. "/" alone
  // leaves nothing, which brings in the fallback.
  if (const size_t slash = name.rfind('/'); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  return name.empty() ? std::string(fallback) : ShownText(name);
}

std::string NoBrowserHint(std::string_view program) {
  return std::string(program) +
         ": open the address above in a browser; Ctrl+C stops serving the site";
}

// The default of 30 in this text is typed by hand and has to be changed together with
// Options::window_wait. Unlike NoBrowserHint, the text brings its own final line break.
std::string HelpText(std::string_view program) {
  return "Usage: " + std::string(program) +
         " [--no-browser] [--port N] [--window-wait SECONDS]\n"
         "\n"
         "Shows the web site stored in this program in a browser window. A program\n"
         "compiled with a separate data file holds no site: it shows the one in its\n"
         "data file, its own path with .dat appended (site.dat beside site). The site\n"
         "is served to this computer only, at a loopback address of its own\n"
         "(127.x.y.z), and only to the window the program opens. The program ends\n"
         "by itself a little while after the last window of the site has been\n"
         "closed. When no browser window can be opened, it says so with the\n"
         "address of its start page, to open by hand, and serves until\n"
         "interrupted.\n"
         "\n"
         "Options:\n"
         "  --no-browser  open no browser: print the site's address on one line and\n"
         "                serve it until interrupted (Ctrl+C or SIGTERM); the\n"
         "                address opens the site once, in one browser. A line on\n"
         "                standard error says so\n"
         "  --port N      serve the viewer's own pages on port N instead of a free\n"
         "                port (the site's pages have ports of their own)\n"
         "  --window-wait SECONDS\n"
         "                how long to wait for the browser window before telling\n"
         "                how to open the site by hand (default 30)\n"
         "  --help        show this help and exit\n"
         "  --version     show the version and exit\n";
}

}  // namespace quorvex::viewer
