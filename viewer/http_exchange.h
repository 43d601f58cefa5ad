#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One request and its reply as the viewer's rules see them, apart from the
// HTTP library: the server fills a Request from what it parsed and writes the
// Reply's head and body parts out as they are.
namespace quorvex::viewer {

struct Request {
  std::string method;  // "GET", "HEAD", "POST", ...
  std::string target;  // the request-target as sent: path and query
  std::string host;
  std::string cookie;           // the whole Cookie header
  std::string accept_encoding;  // the whole Accept-Encoding header
  std::string origin;           // the Origin header; empty when absent or repeated
  size_t origin_fields = 0;     // how many Origin headers were sent
  // The Range header; empty when absent or when If-Range makes it
  // conditional (the viewer sends no validators, so none can match).
  std::string range;
  std::string body;
  int local_port = 0;  // the port of ours the request came in on
};

// A body made while it is sent, for files too large to hold whole.
class BodySource {
 public:
  virtual ~BodySource() = default;
  // The body's length in bytes.
  virtual uint64_t Size() const = 0;
  // The next bytes, valid until the next call; empty once Size() bytes were
  // given. Throws std::exception when the body cannot be completed: the
  // server then drops the connection, so the client sees a cut reply.
  virtual std::string_view Next() = 0;
};

struct Reply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  // The body in pieces, sent one after another. They point into memory that
  // `owner` or the site's mapping keeps alive.
  std::vector<std::string_view> body;
  std::shared_ptr<const void> owner;
  // When set, the body is made by this instead of `body`.
  std::shared_ptr<BodySource> source;
  // The server closes the connection once this reply is written.
  bool close = false;
  // Set by the handler when the request belongs to a client it knows (a
  // session it admitted): under load the server keeps such connections and
  // lets go of others first.
  bool trusted = false;

  void AddHeader(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
  }
  // Takes `text` as the whole body.
  void SetBody(std::string text) {
    auto held = std::make_shared<const std::string>(std::move(text));
    body = {*held};
    owner = std::move(held);
  }
  // The first header `name` (exact spelling); "" when absent.
  std::string Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
      if (key == name) return value;
    }
    return "";
  }
  uint64_t BodySize() const {
    if (source) return source->Size();
    uint64_t size = 0;
    for (const std::string_view part : body) size += part.size();
    return size;
  }
  // The whole body; a `source` is used up.
  std::string BodyText() const {
    std::string text;
    if (source) {
      for (std::string_view part = source->Next(); !part.empty(); part = source->Next()) {
        text += part;
      }
      return text;
    }
    for (const std::string_view part : body) text += part;
    return text;
  }
};

}  // namespace quorvex::viewer
