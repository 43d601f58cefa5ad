#pragma once

#include <string_view>

namespace quorvex::viewer {

// A script that defines qvKeyAction(allowed, event): the toolbar's action for
// a key press ("back", "forward", "home", "find", "print", "source",
// "bookmark", "escape"), "blocked" for the key of an action the site does not
// allow, or null. `allowed` is the Set of AllowedActions. Shared by the
// toolbar's script and the agent's, so that a key does the same in the
// toolbar and in a page of the site.
std::string_view KeyRulesScript();

}  // namespace quorvex::viewer
