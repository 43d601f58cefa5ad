#pragma once

#include <functional>
#include <memory>

#include "viewer/http_exchange.h"

namespace quorvex::viewer {

// The HTTP/1.1 server on 127.0.0.1: keep-alive connections, several threads
// on one event loop, each request handed to `handler` and its reply written
// out without copying the body. Requests are limited in size and slow
// connections time out.
class HttpServer {
 public:
  using Handler = std::function<Reply(const Request&)>;

  // Listens on 127.0.0.1:`port` (0: a free port) and takes over SIGINT and
  // SIGTERM. Throws std::runtime_error when it cannot listen.
  explicit HttpServer(int port);
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  ~HttpServer();

  int Port() const;

  // Serves with `threads` threads until Stop(), SIGINT or SIGTERM; every
  // `tick` (when set) is called about once a second and stops the server when
  // it returns true.
  void Run(Handler handler, int threads, std::function<bool()> tick);
  void Stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvex::viewer
