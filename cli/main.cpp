#include <iostream>
#include <string>
#include <vector>

#include "cli/gui_program_path.h"
#include "cli/quorvexc.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return quorvex::RunQuorvexc(args, std::cin, std::cout, std::cerr,
                              quorvex::GuiProgramPath(argc > 0 ? argv[0] : ""));
}
