#include "viewer/http_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <csignal>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quorvex::viewer {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

// Requests are small: a page address and, at most, a password form.
constexpr size_t kHeaderLimit = 16 * 1024;
constexpr size_t kBodyLimit = 16 * 1024;
// A connection that sends or takes nothing for this long is closed.
constexpr std::chrono::seconds kIdleTimeout{30};

std::string FieldOf(const http::request<http::string_body>& request, http::field field) {
  // A field sent twice is ambiguous: it counts as absent.
  if (request.count(field) != 1) return "";
  return std::string(request[field]);
}

// One keep-alive connection: read a request, write its reply, again.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, const HttpServer::Handler& handler)
      : stream_(std::move(socket)), handler_(handler) {}

  void Start() { ReadRequest(); }

 private:
  void ReadRequest() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(kBodyLimit);
    stream_.expires_after(kIdleTimeout);
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&Session::OnRead, shared_from_this()));
  }

  void OnRead(error_code error, size_t) {
    if (error) {
      // The peer closed, went silent or sent what is not a valid request.
      error_code ignored;
      stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
      return;
    }
    const http::request<http::string_body>& message = parser_->get();
    Request request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    request.host = FieldOf(message, http::field::host);
    request.cookie = FieldOf(message, http::field::cookie);
    request.accept_encoding = FieldOf(message, http::field::accept_encoding);
    request.origin = FieldOf(message, http::field::origin);
    request.origin_fields = message.count(http::field::origin);
    request.body = message.body();
    reply_ = handler_(request);

    keep_alive_ = message.keep_alive() && !reply_.close;
    head_ = {};
    head_.version(message.version());
    head_.result(static_cast<unsigned>(reply_.status));
    for (const auto& [name, value] : reply_.headers) head_.insert(name, value);
    const bool no_body = reply_.status == 204 || reply_.status == 304;
    if (!no_body) head_.content_length(reply_.BodySize());
    head_.keep_alive(keep_alive_);
    body_.clear();
    if (!no_body && message.method() != http::verb::head) {
      for (const std::string_view part : reply_.body) body_.emplace_back(part.data(), part.size());
    }
    serializer_.emplace(head_);
    stream_.expires_after(kIdleTimeout);
    http::async_write_header(stream_, *serializer_,
                             beast::bind_front_handler(&Session::OnHead, shared_from_this()));
  }

  void OnHead(error_code error, size_t) {
    if (error) return;
    asio::async_write(stream_, body_,
                      beast::bind_front_handler(&Session::OnBody, shared_from_this()));
  }

  void OnBody(error_code error, size_t) {
    reply_ = {};
    if (error) return;
    if (!keep_alive_) {
      error_code ignored;
      stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      return;
    }
    ReadRequest();
  }

  beast::tcp_stream stream_;
  const HttpServer::Handler& handler_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Reply reply_;
  http::response<http::empty_body> head_;
  std::optional<http::response_serializer<http::empty_body>> serializer_;
  std::vector<asio::const_buffer> body_;
  bool keep_alive_ = false;
};

}  // namespace

struct HttpServer::State {
  asio::io_context context;
  tcp::acceptor acceptor{context};
  // Taken over from the start, so that a signal that comes before Run() is
  // kept for it rather than ending the process.
  asio::signal_set signals{context, SIGINT, SIGTERM};
  Handler handler;

  void Accept() {
    acceptor.async_accept(asio::make_strand(context), [this](error_code error, tcp::socket socket) {
      if (!error) {
        error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        std::make_shared<Session>(std::move(socket), handler)->Start();
      }
      if (acceptor.is_open()) Accept();
    });
  }
};

HttpServer::HttpServer(int port) : state_(std::make_unique<State>()) {
  error_code error;
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), static_cast<uint16_t>(port));
  state_->acceptor.open(endpoint.protocol(), error);
  if (!error) state_->acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) state_->acceptor.bind(endpoint, error);
  if (!error) state_->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) {
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                             error.message());
  }
}

HttpServer::~HttpServer() = default;

int HttpServer::Port() const { return state_->acceptor.local_endpoint().port(); }

void HttpServer::Run(Handler handler, int threads, std::function<bool()> tick) {
  state_->handler = std::move(handler);
  state_->Accept();

  state_->signals.async_wait([this](error_code error, int) {
    if (!error) Stop();
  });
  asio::steady_timer timer(state_->context);
  std::function<void()> arm = [&] {
    timer.expires_after(std::chrono::seconds(1));
    timer.async_wait([&](error_code error) {
      if (error) return;
      if (tick()) {
        Stop();
      } else {
        arm();
      }
    });
  };
  if (tick) arm();

  std::vector<std::thread> workers;
  for (int i = 1; i < threads; ++i) workers.emplace_back([this] { state_->context.run(); });
  state_->context.run();
  for (std::thread& worker : workers) worker.join();
}

void HttpServer::Stop() { state_->context.stop(); }

}  // namespace quorvex::viewer
