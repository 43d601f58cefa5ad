#pragma once

#include <string>
#include <string_view>

namespace quorvex {

// One link button of the compiled site: the caption it shows and the page or
// address it opens.
struct LinkButton {
  std::string caption;
  std::string target;

  bool operator==(const LinkButton&) const = default;
};

// The line of LinksList that stores `button`: the caption, one TAB, the
// target. In both texts "%" is written "%25", TAB "%09", CR "%0D" and LF
// "%0A"; nothing else is escaped, so plain captions and addresses read as
// they are. Any text survives the line list's stored form.
std::string LinkLine(const LinkButton& button);

// The button a line of LinksList stores. The caption ends at the first TAB
// and the target is the rest; a line without a TAB is a caption with an empty
// target. A "%" not followed by one of the four codes stays as it is. Never
// fails.
LinkButton ParseLinkLine(std::string_view line);

}  // namespace quorvex
