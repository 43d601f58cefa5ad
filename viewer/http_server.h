#pragma once

#include <functional>
#include <memory>
#include <string>

#include "viewer/http_exchange.h"

namespace quorvex::viewer {

// The HTTP/1.1 server on an address of the loopback network that no other
// service uses (the browser sends a host's cookies to every port of it):
// keep-alive connections, several threads on one event loop, each request
// handed to `handler` and its reply written out without copying the body.
// Requests are limited in size and slow connections time out. A flood of
// connections that send nothing or half a request neither takes the
// descriptors the viewer needs nor keeps trusted clients waiting: a full
// house lets go of the idle connections never trusted first, then of those
// that have not sent a whole request, and only then of trusted idle ones.
class HttpServer {
 public:
  using Handler = std::function<Reply(const Request&)>;

  // Listens on a free address of 127.0.0.0/8 chosen at random (never
  // 127.0.0.1 unless no other can be bound), on `port` (0: a free port), and
  // takes over SIGINT and SIGTERM. Throws std::runtime_error, naming the
  // address and port, when it cannot listen.
  explicit HttpServer(int port);
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  ~HttpServer();

  // The address listened on, as text: "127.23.4.5".
  std::string Address() const;
  // The first listener's port.
  int Port() const;
  // Listens on one more free port of the same address, at once, also while
  // Run() is serving (thread-safe); returns its port. All listeners share
  // the limits on connections. Throws std::runtime_error when it cannot.
  int AddListener();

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
