#pragma once

#include <array>

// The nine entries of the support archive, in the order they are packed, with
// what each holds. The program looks them up by these exact names.
namespace quorvex {

struct SupportEntry {
  const char* name;
  const char* holds;
};

inline constexpr std::array<SupportEntry, 9> kSupportEntries{{
    {"Project.bmp", "page picture of the project page (418x285 bitmap)"},
    {"Prefs.bmp", "page picture of the preferences page (418x285 bitmap)"},
    {"Pass.bmp", "page picture of the page password list (418x285 bitmap)"},
    {"AddPass.bmp", "page picture of the page that adds a page password (418x285 bitmap)"},
    {"def.avi", "the default animation (60x39 RLE8 AVI, loops)"},
    {"[@@]header", "the viewer program that runs every compiled site"},
    {"2", "this list of the archive's entries"},
    {"[@@]Support", "the installer program of every installation package"},
    {"defaultlic", "the default licence text of a compiled site"},
}};

}  // namespace quorvex
