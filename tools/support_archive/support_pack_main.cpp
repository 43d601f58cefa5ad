// quorvex_support_pack OUTPUT PICTURE_DIR VIEWER INSTALLER LICENCE VERSION: writes the
// support archive at build time (see support_archive.h).
#include <cstdio>
#include <exception>

#include "tools/support_archive/support_archive.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(
        stderr,
        "usage: quorvex_support_pack OUTPUT PICTURE_DIR VIEWER INSTALLER LICENCE VERSION\n");
    return 2;
  }
  try {
    quorvex::WriteSupportArchive({argv[2], argv[3], argv[4], argv[5], argv[6]}, argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quorvex_support_pack: %s\n", error.what());
    return 1;
  }
  return 0;
}
