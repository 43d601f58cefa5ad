#pragma once

#include <cstdint>
#include <string>

// What a finished compile tells its user: the files it wrote, with their
// sizes, in the completion message of the window and on standard error of a
// batch compile.
namespace quorvex {

struct CompileSummary;

// `bytes` in decimal units with one decimal: "512 B", "1.5 kB", "16.6 MB",
// "2.0 GB" (1 kB = 1000 B). Sizes of a thousand GB and more stay in GB.
std::string FormatSize(int64_t bytes);

// One line per file written, each ended by CR LF: "Program: PATH (SIZE)",
// then "Data file: ..." and "Installation package: ..." and "Installation
// data: ..." for those that were made, then "Folder: DIRECTORY" (the
// program's). Names as they are; the front end escapes what it shows.
std::string WrittenFilesText(const CompileSummary& summary);

}  // namespace quorvex
