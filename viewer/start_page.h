#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace quorvex::viewer {

// The file a browser window is started on: a page, readable by the user
// alone, that posts the run's start token to the server's /qv/start as soon
// as it is shown. The token so reaches the window without passing through a
// command line or an environment, which other local users can read. Removed
// once the token has been used, or when the object goes. Thread-safe.
class StartPage {
 public:
  // Writes the page (mode 0600) into `folder`, a folder of the user's own;
  // `origin` is the server's ("http://127.1.2.3:PORT"). Throws
  // std::runtime_error when it cannot be written.
  StartPage(const std::string& folder, std::string_view origin, std::string_view token);
  StartPage(const StartPage&) = delete;
  StartPage& operator=(const StartPage&) = delete;
  ~StartPage() { Remove(); }

  // The page's address: file:///...
  std::string Url() const;
  void Remove();

 private:
  std::string path_;
  std::mutex mutex_;
  bool removed_ = false;
};

// The page's HTML: a form that posts `token` to `origin`/qv/start, sent by
// its script at once, or by its button.
std::string StartPageHtml(std::string_view origin, std::string_view token);

}  // namespace quorvex::viewer
