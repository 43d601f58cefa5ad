#include <iostream>
#include <string>
#include <vector>

#include "app/program_files.h"
#include "cli/gui_program_path.h"
#include "cli/quorvexc.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string gui_program = quorvex::GuiProgramPath(argc > 0 ? argv[0] : "");
  return quorvex::RunQuorvexc(
      args, std::cin, std::cout, std::cerr,
      quorvex::FindProgramFiles(gui_program, quorvex::UserConfigDirectory()));
}
