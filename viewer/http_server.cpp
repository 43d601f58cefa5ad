#include "viewer/http_server.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "viewer/connections.h"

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
// A new connection must send its first request within this time; the
// browser sends it at once.
constexpr std::chrono::seconds kFirstRequestTimeout{10};
// A connection that sends or takes nothing for this long is closed.
constexpr std::chrono::seconds kIdleTimeout{30};
// At most this many connections are open at a time, fewer when the process
// may open fewer descriptors: a full house lets go of the least useful one.
constexpr size_t kMaxConnections = 256;
constexpr size_t kSpareDescriptors = 32;
// Sockets that may be held beyond the limit while those let go of close.
constexpr size_t kClosingAllowance = kSpareDescriptors / 2;
// Connections taken at a time before the work queued meanwhile goes on.
constexpr int kAcceptBatch = 64;
// When the process has no descriptor left for a new connection, accepting
// waits this long.
constexpr std::chrono::milliseconds kAcceptPause{50};
// Random addresses tried before 127.0.0.1.
constexpr int kRandomAddresses = 4;

std::string FieldOf(const http::request<http::string_body>& request, http::field field) {
  // A field sent twice is ambiguous: it counts as absent.
  if (request.count(field) != 1) return "";
  return std::string(request[field]);
}

size_t ConnectionLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return kMaxConnections;
  }
  const size_t usable = limit.rlim_cur > 2 * kSpareDescriptors ? limit.rlim_cur - kSpareDescriptors
                                                               : limit.rlim_cur / 2;
  return std::clamp<size_t>(usable, 1, kMaxConnections);
}

// One keep-alive connection: read a request, write its reply, again.
class Session : public Connection, public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, int local_port, const HttpServer::Handler& handler,
          Connections& connections)
      : stream_(std::move(socket)),
        local_port_(local_port),
        handler_(handler),
        connections_(connections) {}
  ~Session() override { connections_.Remove(this); }

  void Start() {
    if (!connections_.Add(shared_from_this())) {
      // Every connection is busy with a reply: this one is refused.
      stream_.close();
      return;
    }
    ReadRequest();
  }

  // Its pending work ends.
  void Drop() override {
    asio::post(stream_.get_executor(), [self = shared_from_this()] { self->stream_.close(); });
  }

 private:
  void ReadRequest() {
    connections_.Set(this, served_ ? Connections::Phase::kIdle : Connections::Phase::kNew);
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(kBodyLimit);
    stream_.expires_after(served_ ? kIdleTimeout : kFirstRequestTimeout);
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&Session::OnRead, shared_from_this()));
  }

  void OnRead(error_code error, size_t) {
    if (error) {
      // The peer closed, went silent or sent what is not a valid request.
      stream_.close();
      return;
    }
    connections_.Set(this, Connections::Phase::kBusy);
    const http::request<http::string_body>& message = parser_->get();
    Request request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    request.host = FieldOf(message, http::field::host);
    request.cookie = FieldOf(message, http::field::cookie);
    request.accept_encoding = FieldOf(message, http::field::accept_encoding);
    request.origin = FieldOf(message, http::field::origin);
    request.origin_fields = message.count(http::field::origin);
    if (message.count(http::field::if_range) == 0) {
      request.range = FieldOf(message, http::field::range);
    }
    request.body = message.body();
    request.fetch_dest = message.count("Sec-Fetch-Dest") == 1
                             ? std::string(message["Sec-Fetch-Dest"])
                             : std::string();
    request.local_port = local_port_;
    reply_ = handler_(request);
    if (reply_.trusted) connections_.Trust(this);

    keep_alive_ = message.keep_alive() && !reply_.close;
    head_ = {};
    head_.version(message.version());
    head_.result(static_cast<unsigned>(reply_.status));
    for (const auto& [name, value] : reply_.headers) head_.insert(name, value);
    const bool no_body = reply_.status == 204 || reply_.status == 304;
    if (!no_body) head_.content_length(reply_.BodySize());
    head_.keep_alive(keep_alive_);
    send_body_ = !no_body && message.method() != http::verb::head;
    body_.clear();
    if (send_body_ && !reply_.source) {
      for (const std::string_view part : reply_.body) body_.emplace_back(part.data(), part.size());
    }
    serializer_.emplace(head_);
    stream_.expires_after(kIdleTimeout);
    http::async_write_header(stream_, *serializer_,
                             beast::bind_front_handler(&Session::OnHead, shared_from_this()));
  }

  void OnHead(error_code error, size_t) {
    if (error) return;
    if (send_body_ && reply_.source) {
      sent_ = 0;
      WriteBlock();
      return;
    }
    asio::async_write(stream_, body_,
                      beast::bind_front_handler(&Session::OnBody, shared_from_this()));
  }

  // Writes the next block a body source makes; a source that fails or makes
  // too few or too many bytes cuts the connection, so the reply stays short.
  void WriteBlock() {
    std::string_view block;
    try {
      block = reply_.source->Next();
    } catch (const std::exception&) {
      stream_.close();
      return;
    }
    sent_ += block.size();
    if (sent_ > reply_.source->Size() || (block.empty() && sent_ != reply_.source->Size())) {
      stream_.close();
      return;
    }
    if (block.empty()) {
      OnBody({}, 0);
      return;
    }
    stream_.expires_after(kIdleTimeout);
    asio::async_write(stream_, asio::buffer(block.data(), block.size()),
                      beast::bind_front_handler(&Session::OnBlock, shared_from_this()));
  }

  void OnBlock(error_code error, size_t) {
    if (error) return;
    WriteBlock();
  }

  void OnBody(error_code error, size_t) {
    reply_ = {};
    if (error) return;
    if (!keep_alive_) {
      error_code ignored;
      stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      return;
    }
    served_ = true;
    ReadRequest();
  }

  beast::tcp_stream stream_;
  const int local_port_;
  const HttpServer::Handler& handler_;
  Connections& connections_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Reply reply_;
  http::response<http::empty_body> head_;
  std::optional<http::response_serializer<http::empty_body>> serializer_;
  std::vector<asio::const_buffer> body_;
  bool keep_alive_ = false;
  bool send_body_ = false;
  bool served_ = false;  // a reply was written and the connection kept
  uint64_t sent_ = 0;
};

// One listening socket and its accept loop.
struct Listener {
  tcp::acceptor acceptor;
  int port;
  asio::steady_timer pause;
};

// A listening socket on `address`:`port` (0: a free port), close-on-exec.
std::unique_ptr<Listener> Listen(asio::io_context& context, const asio::ip::address_v4& address,
                                 int port, error_code& error) {
  tcp::acceptor acceptor(context);
  const tcp::endpoint endpoint(address, static_cast<uint16_t>(port));
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error.assign(errno, boost::system::system_category());
    return nullptr;
  }
  acceptor.assign(endpoint.protocol(), fd, error);
  if (error) {
    ::close(fd);
    return nullptr;
  }
  acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  tcp::endpoint bound;
  if (!error) bound = acceptor.local_endpoint(error);
  if (error) return nullptr;
  return std::make_unique<Listener>(
      Listener{std::move(acceptor), bound.port(), asio::steady_timer(context)});
}

// An address of 127.0.0.0/8 outside 127.0.x.x, where the system's own
// services live (127.0.0.1, 127.0.0.53, 127.0.1.1), and with a last byte
// other than 0 and 255.
asio::ip::address_v4 RandomLoopbackAddress() {
  std::array<uint8_t, 3> random{};
  FillRandom(random);
  return asio::ip::address_v4({127, static_cast<uint8_t>(1 + random[0] % 255), random[1],
                               static_cast<uint8_t>(1 + random[2] % 254)});
}

}  // namespace

struct HttpServer::State {
  // Sessions left in the loop when it goes still remove themselves from
  // `connections` and use `handler`: both outlive the loop.
  Connections connections{ConnectionLimit(), kClosingAllowance};
  Handler handler;
  asio::io_context context;
  asio::ip::address_v4 address;
  // Guards `listeners` and `running`: AddListener() may come from any thread.
  std::mutex listeners_mutex;
  std::vector<std::unique_ptr<Listener>> listeners;
  bool running = false;
  // Taken over from the start, so that a signal that comes before Run() is
  // kept for it rather than ending the process.
  asio::signal_set signals{context, SIGINT, SIGTERM};

  // Keeps `listener` and starts its accept loop when the server runs.
  int Keep(std::unique_ptr<Listener> listener) {
    Listener& kept = *listener;
    const std::lock_guard lock(listeners_mutex);
    listeners.push_back(std::move(listener));
    if (running) asio::post(context, [this, &kept] { Accept(kept); });
    return kept.port;
  }

  // Waits for connections to come.
  void Accept(Listener& listener) {
    listener.acceptor.async_wait(tcp::acceptor::wait_read, [this, &listener](error_code error) {
      if (error) return;  // the acceptor was closed
      AcceptWaiting(listener);
    });
  }

  // Takes the connections waiting, a batch at a time. A flood is accepted as
  // fast as it comes, so that a real client's connection never waits long
  // behind it in the queue: the flood's connections are let go of as others
  // come, and accepting waits only while those let go of still hold too many
  // sockets, until the first of them has closed. Sockets are made
  // close-on-exec as they are created, so no program the viewer starts holds
  // one.
  void AcceptWaiting(Listener& listener) {
    for (int taken = 0; taken < kAcceptBatch; ++taken) {
      if (connections.WaitForRoom([this, &listener] { GoOnAccepting(listener); })) return;
      const int fd = ::accept4(listener.acceptor.native_handle(), nullptr, nullptr,
                               SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        Admit(fd, listener.port);
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        Accept(listener);
        return;
      }
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // The connection stays queued: free a descriptor and try again in a
        // moment rather than spin on a socket that stays ready.
        connections.DropOne();
        listener.pause.expires_after(kAcceptPause);
        listener.pause.async_wait([this, &listener](error_code error) {
          if (!error) AcceptWaiting(listener);
        });
        return;
      }
      // Anything else concerns that one connection only (it was reset, ...).
    }
    GoOnAccepting(listener);
  }

  // Takes the rest of the waiting connections once the work queued now has
  // had its turn.
  void GoOnAccepting(Listener& listener) {
    asio::post(context, [this, &listener] { AcceptWaiting(listener); });
  }

  void Admit(int fd, int port) {
    tcp::socket socket(asio::make_strand(context));
    error_code error;
    socket.assign(tcp::v4(), fd, error);
    if (error) {
      ::close(fd);
      return;
    }
    socket.set_option(tcp::no_delay(true), error);
    std::make_shared<Session>(std::move(socket), port, handler, connections)->Start();
  }
};

HttpServer::HttpServer(int port) : state_(std::make_unique<State>()) {
  // A few random addresses, in case one is taken; 127.0.0.1 where the system
  // lets no other be bound.
  std::vector<asio::ip::address_v4> candidates;
  for (int i = 0; i < kRandomAddresses; ++i) candidates.push_back(RandomLoopbackAddress());
  candidates.push_back(asio::ip::address_v4::loopback());
  error_code error;
  for (const asio::ip::address_v4& candidate : candidates) {
    std::unique_ptr<Listener> listener = Listen(state_->context, candidate, port, error);
    if (listener) {
      state_->address = candidate;
      state_->Keep(std::move(listener));
      return;
    }
    if (error != asio::error::address_in_use &&
        error != boost::system::errc::address_not_available) {
      throw std::runtime_error("cannot listen on " + candidate.to_string() + ":" +
                               std::to_string(port) + ": " + error.message());
    }
  }
  std::string others;
  for (size_t i = 0; i + 1 < candidates.size(); ++i) {
    others += (i == 0 ? "" : ", ") + candidates[i].to_string();
  }
  throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + " (nor on " +
                           others + "): " + error.message());
}

HttpServer::~HttpServer() = default;

std::string HttpServer::Address() const { return state_->address.to_string(); }

int HttpServer::Port() const {
  const std::lock_guard lock(state_->listeners_mutex);
  return state_->listeners.front()->port;
}

int HttpServer::AddListener() {
  error_code error;
  std::unique_ptr<Listener> listener = Listen(state_->context, state_->address, 0, error);
  if (!listener) {
    throw std::runtime_error("cannot listen on another port of " + Address() + ": " +
                             error.message());
  }
  return state_->Keep(std::move(listener));
}

void HttpServer::Run(Handler handler, int threads, std::function<bool()> tick) {
  state_->handler = std::move(handler);
  {
    const std::lock_guard lock(state_->listeners_mutex);
    state_->running = true;
    for (const std::unique_ptr<Listener>& listener : state_->listeners) {
      state_->Accept(*listener);
    }
  }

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
