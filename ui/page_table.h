#pragma once

#include <array>

namespace quorvex::ui {

// The main window's seven pages, by tag.
enum class Page { kProject = 0, kPrefs, kSetupPrefs, kLinkBtn, kPassword, kAddPassword, kCompile };

// The pictures of a page change: one of the support archive's four page
// pictures, the blank picture that nothing loads, or (for a page being shown)
// none, so that the transition keeps the picture it last showed.
enum class PageArt { kProject, kPrefs, kPass, kAddPass, kBlank, kKeep };

struct PageRow {
  Page page;
  const char* name;  // the page's object name
  PageArt leaving;   // drawn underneath while this page is left
  PageArt showing;   // grows over it while this page is shown
};

inline constexpr std::array<PageRow, 7> kPageTable = {{
    {Page::kProject, "ProjectSheet", PageArt::kProject, PageArt::kProject},
    {Page::kPrefs, "PrefsSheet", PageArt::kPrefs, PageArt::kPrefs},
    {Page::kSetupPrefs, "SetupPrefsSheet", PageArt::kProject, PageArt::kKeep},
    {Page::kLinkBtn, "LinkBtnSheet", PageArt::kProject, PageArt::kKeep},
    {Page::kPassword, "PasswordSheet", PageArt::kPass, PageArt::kPass},
    {Page::kAddPassword, "AddPasswordSheet", PageArt::kAddPass, PageArt::kAddPass},
    {Page::kCompile, "CompileSheet", PageArt::kBlank, PageArt::kBlank},
}};

inline constexpr const PageRow& RowOf(Page page) { return kPageTable[static_cast<int>(page)]; }

}  // namespace quorvex::ui
