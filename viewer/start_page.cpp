/*
 * Writes a self-submitting form with the start token to start.html in the given folder, gives its
 * file address, and deletes it once, on Remove or destruction.
 */
#include "viewer/start_page.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "viewer/page_templates.h"
#include "viewer/percent_coding.h"

namespace quorvex::viewer {

std::string StartPageHtml(std::string_view origin, std::string_view token) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"referrer\" content=\"no-referrer\"><title>Opening\xe2\x80\xa6</title>"
         "<style>:root{color-scheme:light dark}body{font:13px system-ui,sans-serif;margin:2em}"
         "</style></head><body>"
         "<form id=\"start\" method=\"post\" action=\"" +
         HtmlEscaped(std::string(origin) + "/qv/start") +
         "\"><input type=\"hidden\" name=\"token\" value=\"" + HtmlEscaped(token) +
         "\"><button type=\"submit\">Open</button></form>"
         "<script>document.getElementById('start').submit();</script></body></html>\n";
}

StartPage::StartPage(const std::string& folder, std::string_view origin, std::string_view token)
    : path_(folder + "/start.html") {
  // O_EXCL makes this fail when the name exists, even as a link, so the token never lands in a
  // file someone else made or can read.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    throw std::runtime_error("cannot write the start page " + path_ + ": " + std::strerror(errno));
  }
  const std::string html = StartPageHtml(origin, token);
  const bool written = ::write(fd, html.data(), html.size()) == static_cast<ssize_t>(html.size());
  ::close(fd);
  // A throwing constructor runs no destructor, so the partial file must be deleted here. A short
  // write counts as failed too.
  if (!written) {
    ::unlink(path_.c_str());
    throw std::runtime_error("cannot write the start page " + path_);
  }
}

std::string StartPage::Url() const { return "file://" + PercentEncodedPath(path_); }

void StartPage::Remove() {
  const std::lock_guard lock(mutex_);
  // The destructor calls this again after an explicit Remove; the flag keeps it from deleting a
  // newer file of the same name.
  if (removed_) return;
  removed_ = true;
  ::unlink(path_.c_str());
}

}  // namespace quorvex::viewer
