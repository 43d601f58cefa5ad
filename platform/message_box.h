#pragma once

#include <functional>
#include <string_view>

namespace quorvex {

// A modal question or notice to the user. The core never shows one itself: it
// calls the owner's MessageBoxHandler, which the GUI answers with a dialog and
// the command line and tests answer from their settings.
enum class MessageKind { kWarning, kError, kInformation, kConfirmation };
enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class MessageAnswer { kOk, kCancel, kYes, kNo };

using MessageBoxHandler = std::function<MessageAnswer(
    MessageKind kind, std::string_view caption, std::string_view text, MessageButtons buttons)>;

}  // namespace quorvex
