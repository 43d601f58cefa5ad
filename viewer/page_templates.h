#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The viewer's own pages. Every text taken from the site is HTML-escaped.
// Each names the site's icon (/qv/icon) as its own. The password, expired
// and message pages follow the desktop's light or dark colour scheme and
// load /qv/heartbeat.js, which keeps the viewer running while such a page is
// a window of its own.
namespace quorvex::viewer {

// The style of the viewer's own pages (a card on a quiet background), light
// or dark as the desktop is; other programs' pages in the same look (the
// installer's) add to it.
std::string_view OwnPageStyle();

// `text` with &, <, >, " and ' written as character references.
std::string HtmlEscaped(std::string_view text);

// A whole page of the viewer: `body` (the <body> element) under a head with
// `title` (escaped here), the site's icon and `style`.
std::string ViewerDocument(std::string_view title, std::string_view style, std::string_view body);

// The whole site's password form; with an `error` text, that in #qv-error
// as well. The field #qv-password is focused by /qv/password.js and offers
// no saved passwords.
std::string PasswordPage(std::string_view error = "");

// Why an expired site shows nothing: its title, the date it expired on (""
// when unknown) and the author's `contact` line ("" for none).
std::string ExpiredPage(std::string_view title, std::string_view expired_on,
                        std::string_view contact);

// `seconds` since the Unix epoch as a date in the local time zone, as the
// pages write it: "3 December 2026".
std::string LongDate(int64_t seconds);

// The page for a name the site does not hold: names `page` (the path asked
// for, "" when it was none of the site's) and links to `start`, the start
// page's address ("" for no link).
std::string NotFoundPage(std::string_view page, std::string_view start);

// What the site's frame shows of a protected page until its password is
// given in the toolbar's prompt: main#qv-locked, which the agent reports,
// naming the site (its title) and the page (its path, "/" separators).
std::string LockedPage(std::string_view site_title, std::string_view page);

// A short page for an error status ("Damaged page", ...).
std::string MessagePage(std::string_view heading, std::string_view text);

// The page that answers the start page's post: it leads the window on to
// `first` ("/"). The window goes there from a page of the viewer's own, so
// that the session's cookie (SameSite=Strict) is sent: it would not be on the
// post's own redirect, which a file started.
std::string EnterPage(std::string_view first);

// The script that keeps the viewer running while a page of its own (the
// toolbar page, or a password, expired or message page at the top of a
// window) is open: a report to /qv/heartbeat every 5 s with a window id, and
// /qv/closed when it goes, each with the action key of the page's
// meta[name=qv-key]. Inside the toolbar's frame it sends nothing (the
// toolbar page reports).
std::string_view HeartbeatScript();

// The script that gives the password form the page's action key, focuses
// the password field once the page has loaded, and sends the form by a
// request of its own, after which the page's address is loaded again in the
// password page's place in the window's history.
std::string_view PasswordScript();

}  // namespace quorvex::viewer
