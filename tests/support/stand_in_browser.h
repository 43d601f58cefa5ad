#pragma once

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The stand-in browser (stand_in_browser.py) as the tests of the programs
// that start a browser window use it, and the search of every process for a
// secret.
namespace quorvex::testing {

// Installs the stand-in as `bin`/chromium.
inline void InstallStandInBrowser(const std::filesystem::path& bin) {
  std::filesystem::create_directories(bin);
  std::filesystem::copy_file(QUORVEX_STAND_IN_BROWSER, bin / "chromium",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(bin / "chromium", std::filesystem::perms::owner_all);
}

// What the stand-in wrote, once it has (waiting at most a minute, a guard
// against hangs): its arguments in order, the descriptors it was started
// with ("NUMBER TARGET"), and the other names' values.
struct StandInReport {
  std::vector<std::string> arguments;
  std::vector<std::string> descriptors;
  std::map<std::string, std::string> values;

  std::string operator[](const std::string& name) const {
    const auto found = values.find(name);
    return found == values.end() ? "" : found->second;
  }
  // Ends the stand-in, which stays on until it is killed.
  void Kill() const {
    if (!(*this)["pid"].empty()) ::kill(std::stoi((*this)["pid"]), SIGKILL);
  }
};

inline StandInReport WaitForStandInReport(const std::filesystem::path& report) {
  for (int i = 0; i < 600 && !std::filesystem::exists(report); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  StandInReport result;
  std::ifstream in(report);
  for (std::string line; std::getline(in, line);) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (name == "argument") {
      result.arguments.push_back(value);
    } else if (name == "descriptor") {
      result.descriptors.push_back(value);
    } else {
      result.values[name] = value;
    }
  }
  return result;
}

// Every process's command line and environment that holds `secret`, as
// "PID cmdline" or "PID environ"; none, as it must be.
inline std::vector<std::string> ProcessesShowing(const std::string& secret) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    for (const char* part : {"cmdline", "environ"}) {
      std::ifstream in(entry.path() / part, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      if (text.str().find(secret) != std::string::npos) found.push_back(pid + " " + part);
    }
  }
  return found;
}

}  // namespace quorvex::testing
