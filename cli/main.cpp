#include <iostream>
#include <string>
#include <vector>

#include "app/program_files.h"
#include "cli/gui_program_path.h"
#include "cli/quorvexc.h"
#include "platform/signal_cleanup.h"

int main(int argc, char** argv) {
  // Ctrl-C or SIGTERM in any command takes the named temporary files of the
  // writes in progress with it.
  quorvex::RemoveListedFilesOnSignal();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string gui_program = quorvex::GuiProgramPath(argc > 0 ? argv[0] : "");
  return quorvex::RunQuorvexc(
      args, std::cin, std::cout, std::cerr,
      quorvex::FindProgramFiles(gui_program, quorvex::UserConfigDirectory()));
}
