#pragma once

#include <string>

// The launcher of an installed program: a desktop entry file.
namespace quorvex::setup {

// `path` as one argument of a desktop entry's Exec key, encoded as the key's
// string value: quoted when it holds a reserved character, with '"', '`',
// '$' and '\' escaped inside the quotes and '%' doubled.
std::string ExecArgument(const std::string& path);

// The text of the launcher that starts `program` under `title` with `icon`,
// with the action "Uninstall" (Actions=uninstall) that runs `uninstaller`,
// which asks before it removes anything.
// REQUIRES: the paths are absolute and hold no line break.
std::string DesktopEntry(const std::string& title, const std::string& program,
                         const std::string& icon, const std::string& uninstaller);

// The launcher's file name for the installed folder `folder_name`: letters and
// digits kept, anything else "-", with ".desktop".
std::string LauncherFileName(const std::string& folder_name);

}  // namespace quorvex::setup
