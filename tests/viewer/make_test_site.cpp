// make_test_site: builds a compiled site for tests and benchmarks.
//   make_test_site --viewer VIEWER --site DIR --out OUT [--webprefs KEY=VALUE]...
//                  [--site-password PW] [--protect RELPATH=PW]... [--avi FILE]
#include <cstring>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>

#include "tests/viewer/site_fixture.h"

namespace {

// Turns the command line into a TestSite description and hands it to the fixture's BuildTestSite.
// ParseArguments fills the description one option and value at a time and sends NAME=VALUE options
// through SplitPair. A bad command line is thrown as std::invalid_argument, which main prints to
// the error output before it returns 1.
constexpr const char* kUsage =
    "usage: make_test_site --viewer VIEWER --site DIR --out OUT [--webprefs KEY=VALUE]... "
    "[--site-password PW] [--protect RELPATH=PW]... [--avi FILE]";

std::pair<std::string, std::string> SplitPair(const std::string& option, const std::string& text) {
  // The first '=' parts name from value, so a value may hold more of them: "A=b=c" gives "A" and
  // "b=c". "A=" is taken with an empty value, "=b" is refused.
  const size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) {
    throw std::invalid_argument(option + " takes NAME=VALUE, not '" + text + "'");
  }
  return {text.substr(0, equals), text.substr(equals + 1)};
}

quorvex::testing::TestSite ParseArguments(int argc, char** argv) {
  quorvex::testing::TestSite site;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // The value is demanded before the name is looked at, so an unknown option at the very end is
    // reported as lacking its value.
    if (i + 1 >= argc) throw std::invalid_argument(option + " needs a value; " + kUsage);
    const std::string value = argv[++i];
    if (option == "--viewer") {
      site.viewer = value;
    } else if (option == "--site") {
      site.site = value;
    } else if (option == "--out") {
      site.out = value;
    } else if (option == "--webprefs") {
      site.webprefs.push_back(SplitPair(option, value));
    } else if (option == "--site-password") {
      site.site_password = value;
    } else if (option == "--protect") {
      site.protect.push_back(SplitPair(option, value));
    } else if (option == "--avi") {
      site.avi = value;
    } else {
      throw std::invalid_argument("unknown option " + option + "; " + kUsage);
    }
  }
  if (site.viewer.empty() || site.site.empty() || site.out.empty()) {
    throw std::invalid_argument(std::string("--viewer, --site and --out are required; ") + kUsage);
  }
  return site;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    quorvex::testing::BuildTestSite(ParseArguments(argc, argv));
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "make_test_site: " << error.what() << '\n';
    return 1;
  }
}
