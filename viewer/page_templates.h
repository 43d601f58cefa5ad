#pragma once

#include <string>
#include <string_view>

// The viewer's own pages. Every text taken from the site is HTML-escaped.
// Each names the site's icon (/qv/icon) as its own.
namespace quorvex::viewer {

// `text` with &, <, >, " and ' written as character references.
std::string HtmlEscaped(std::string_view text);

// A whole page of the viewer: `body` (the <body> element) under a head with
// `title` (escaped here), the site's icon and `style`.
std::string ViewerDocument(std::string_view title, std::string_view style, std::string_view body);

enum class LockKind { kWholeSite, kPage };

// The password form; with an `error` text, that in #qv-error as well.
std::string PasswordPage(LockKind kind, std::string_view error = "");

// What an expired site shows instead of itself (#qv-expired).
std::string ExpiredPage(std::string_view title);

// A short page for an error status ("Not found", ...).
std::string MessagePage(std::string_view heading, std::string_view text);

}  // namespace quorvex::viewer
