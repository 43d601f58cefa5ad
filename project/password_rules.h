#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

// The longest password the program stores; the viewer accepts any password up
// to this length.
inline constexpr size_t kMaxPasswordBytes = 1024;

// The one rule for every password the program stores (page passwords, the
// site password, the installer password): the one-line reason for refusing
// `password`, or nothing when it is acceptable. Refused: an empty password,
// one made only of blanks (spaces, tabs, line breaks), one holding a line
// break or a NUL byte (the stored lists are line lists cut at those), and one
// longer than kMaxPasswordBytes. Reasons never show the password.
std::optional<std::string> PasswordProblem(std::string_view password);

}  // namespace quorvex
