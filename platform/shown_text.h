#pragma once

#include <string>
#include <string_view>

namespace quorvex {

// A text from outside the program (a file's name, a value of a project file,
// an archive's stored name) as a person is shown it: in a message, on a
// terminal, in a dialog. Every character that would act instead of showing
// is written as a plain-ASCII escape, so that no name can move a terminal's
// cursor, clear its screen, set its title or hide a line:
//   - TAB, LF and CR as \t, \n and \r; the other C0 controls and DEL as \xNN
//     (ESC is \x1b, DEL \x7f);
//   - the C1 controls U+0080 to U+009F as \u0080 to \u009f;
//   - each byte that is not part of valid UTF-8 as \xNN (\xff), so that
//     \xNN always stands for the byte NN.
// Every other character shows as it is: letters of any script, spaces, emoji.
// A backslash stands for itself too, except where it would read as the start
// of an escape: before another backslash, before x, u, r, n or t, and before
// an escaped character. There it is doubled, so "C:\site" and "a\b" show as
// they are, but the four characters "\x1b" show as "\\x1b", unlike ESC.
// An escaped text is no longer the name: show it, never open it, and never
// pass it through here a second time.
std::string ShownText(std::string_view text);

// A message of the program's own with texts from outside in it, shown: as
// ShownText shows it, except that the message's own line breaks stay, each
// as one LF. The program's messages break their lines with CR LF (one of
// them with LF CR); a lone CR or LF can only be a name's, and shows escaped.
// A name's line break right beside the message's own may pair with it and
// show as a line break too.
std::string ShownMessage(std::string_view message);

}  // namespace quorvex
