// The viewer's HTTP server on its own: the address it picks, its listeners,
// and a trusted client answered at once while another process floods it
// with idle and half-sent connections.
#include "viewer/http_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "tests/viewer/connection_flood.h"
#include "tests/viewer/viewer_process.h"

namespace quorvex::viewer {
namespace {

using Clock = std::chrono::steady_clock;
using testing::Exchange;
using testing::HttpConnection;
using testing::HttpResponse;

constexpr const char* kCookie = "session=known";

// Answers every request with the port it came in on; trusts those that carry
// the known session's cookie.
Reply EchoPort(const Request& request) {
  Reply reply;
  reply.SetBody(std::to_string(request.local_port));
  reply.trusted = request.cookie == kCookie;
  return reply;
}

std::string Get(const std::string& connection = "close") {
  return std::string("GET / HTTP/1.1\r\nHost: viewer\r\nCookie: ") + kCookie +
         "\r\nConnection: " + connection + "\r\n\r\n";
}

// Serves with `threads` threads until it goes.
class Serving {
 public:
  Serving(HttpServer& server, HttpServer::Handler handler, int threads = 2)
      : server_(server), thread_([&server, handler = std::move(handler), threads] {
          server.Run(handler, threads, nullptr);
        }) {}
  Serving(const Serving&) = delete;
  Serving& operator=(const Serving&) = delete;
  ~Serving() {
    server_.Stop();
    thread_.join();
  }

 private:
  HttpServer& server_;
  std::thread thread_;
};

sockaddr_in SocketAddress(const std::string& address, int port) {
  sockaddr_in socket_address{};
  socket_address.sin_family = AF_INET;
  socket_address.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, address.c_str(), &socket_address.sin_addr);
  return socket_address;
}

// A socket of this test listening on `address`:`port` (0: a free port).
class Occupant {
 public:
  Occupant(const std::string& address, int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    const sockaddr_in bound = SocketAddress(address, port);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0 ||
        ::listen(fd_, 1) != 0) {
      throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port));
    }
  }
  Occupant(const Occupant&) = delete;
  Occupant& operator=(const Occupant&) = delete;
  ~Occupant() { ::close(fd_); }

  int Port() const {
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &length);
    return ntohs(bound.sin_port);
  }

 private:
  int fd_;
};

// True when this machine lets a program bind an address of 127.0.0.0/8 other
// than 127.0.0.1 (Linux does; some systems do not).
bool OtherLoopbackAddressesBind() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = SocketAddress("127.31.41.59", 0);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

TEST(HttpServerAddressTest, ListensOnAnAddressOfItsOwn) {
  HttpServer server(0);
  const std::string address = server.Address();
  in_addr parsed{};
  ASSERT_EQ(::inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
  EXPECT_EQ(ntohl(parsed.s_addr) >> 24, 127u) << address;
  if (OtherLoopbackAddressesBind()) {
    EXPECT_NE(address, "127.0.0.1");
    // Nothing of it listens on 127.0.0.1, where the browser would send it
    // other local services' cookies.
    EXPECT_THROW(HttpConnection("127.0.0.1", server.Port()), std::runtime_error);
  } else {
    EXPECT_EQ(address, "127.0.0.1");
  }
  HttpServer second(0);
  EXPECT_NE(second.Address() + ":" + std::to_string(second.Port()),
            address + ":" + std::to_string(server.Port()));

  const Serving serving(server, EchoPort);
  EXPECT_EQ(Exchange(address, server.Port(), Get()).body, std::to_string(server.Port()));
}

TEST(HttpServerAddressTest, GivenPortTakenOn127001IsServedOnAnotherAddress) {
  if (!OtherLoopbackAddressesBind()) GTEST_SKIP() << "only 127.0.0.1 can be bound here";
  const Occupant other_service("127.0.0.1", 0);
  HttpServer server(other_service.Port());
  EXPECT_NE(server.Address(), "127.0.0.1");
  EXPECT_EQ(server.Port(), other_service.Port());
  const Serving serving(server, EchoPort);
  EXPECT_EQ(Exchange(server.Address(), server.Port(), Get()).body, std::to_string(server.Port()));
}

TEST(HttpServerAddressTest, GivenPortTakenEverywhereIsToldWithAddressAndPort) {
  const Occupant everywhere("0.0.0.0", 0);
  const std::string port = std::to_string(everywhere.Port());
  try {
    HttpServer server(everywhere.Port());
    ADD_FAILURE() << "listens on " << server.Address() << ":" << server.Port();
  } catch (const std::runtime_error& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("127.0.0.1:" + port + " "), std::string::npos) << message;
    EXPECT_NE(message.find("in use"), std::string::npos) << message;
  }
}

TEST(HttpServerListenersTest, EachPortAnswersWithItsOwnNumber) {
  HttpServer server(0);
  std::vector<int> ports = {server.Port(), server.AddListener()};
  const Serving serving(server, EchoPort);
  // One connection stays open on the first port while more listeners come.
  HttpConnection open(server.Address(), server.Port());
  open.Send(Get("keep-alive"));
  EXPECT_EQ(open.Receive().body, std::to_string(server.Port()));
  ports.push_back(server.AddListener());
  ports.push_back(server.AddListener());
  EXPECT_EQ(std::set<int>(ports.begin(), ports.end()).size(), ports.size());
  for (const int port : ports) {
    EXPECT_EQ(Exchange(server.Address(), port, Get()).body, std::to_string(port)) << port;
  }
  open.Send(Get());
  EXPECT_EQ(open.Receive().body, std::to_string(server.Port()));
}

TEST(HttpServerListenersTest, ProgramsStartedHoldNoneOfItsSockets) {
  HttpServer server(0);
  server.AddListener();
  const Serving serving(server, EchoPort);
  server.AddListener();
  HttpConnection open(server.Address(), server.Port());
  open.Send(Get("keep-alive"));
  ASSERT_EQ(open.Receive().status, 200);
  // What a shell started now holds, standard input and output aside.
  FILE* shell = popen(
      "for fd in /proc/$$/fd/*; do case ${fd##*/} in 0|1|2) ;; *) readlink \"$fd\";; esac; done; "
      "echo listed",
      "r");
  ASSERT_NE(shell, nullptr);
  std::string held;
  for (int c = std::fgetc(shell); c != EOF; c = std::fgetc(shell)) held += static_cast<char>(c);
  pclose(shell);
  EXPECT_TRUE(held.ends_with("listed\n")) << held;
  EXPECT_EQ(held.find("socket:"), std::string::npos) << held;
}

// A limit for correctness under load, not a benchmark (see
// bench/http_flood_bench.cpp): before, such a flood kept real requests
// waiting for seconds, as long as it lasted. The sanitizers make the server
// several times slower, and the same flood takes it longer to get through.
#if defined(__SANITIZE_ADDRESS__)
constexpr auto kFloodAnswerLimit = std::chrono::seconds(3);
#else
constexpr auto kFloodAnswerLimit = std::chrono::seconds(1);
#endif

TEST(HttpServerFloodTest, TrustedClientIsAnsweredWithinASecondDuringAFlood) {
  constexpr auto kFloodTime = std::chrono::seconds(3);
  constexpr int kFloodHeld = 1000;  // about four times what the server keeps
  HttpServer server(0);
  const std::string address = server.Address();
  const int port = server.Port();
  testing::ConnectionFlood flood(address, port, kFloodHeld);
  const Serving serving(server, EchoPort);

  // The known client's keep-alive connection, trusted before the flood.
  HttpConnection kept(address, port);
  kept.Send(Get("keep-alive"));
  ASSERT_EQ(kept.Receive().status, 200);

  flood.Start();
  const Clock::time_point end = Clock::now() + kFloodTime;
  Clock::duration slowest_kept{};
  Clock::duration slowest_fresh{};
  int rounds = 0;
  while (Clock::now() < end) {
    Clock::time_point start = Clock::now();
    kept.Send(Get("keep-alive"));
    const HttpResponse on_kept = kept.Receive();
    slowest_kept = std::max(slowest_kept, Clock::now() - start);
    ASSERT_EQ(on_kept.body, std::to_string(port)) << "round " << rounds << ": " << on_kept.raw;

    start = Clock::now();
    const HttpResponse on_fresh = Exchange(address, port, Get());
    slowest_fresh = std::max(slowest_fresh, Clock::now() - start);
    ASSERT_EQ(on_fresh.body, std::to_string(port)) << "round " << rounds << ": " << on_fresh.raw;
    ++rounds;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The server had to let go of the flood's connections.
  EXPECT_GT(flood.Stop(), kFloodHeld);
  EXPECT_GT(rounds, 0);
  const auto ms = [](Clock::duration time) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(time).count()) +
           " ms";
  };
  EXPECT_LE(slowest_kept, kFloodAnswerLimit) << ms(slowest_kept);
  EXPECT_LE(slowest_fresh, kFloodAnswerLimit) << ms(slowest_fresh);
}

}  // namespace
}  // namespace quorvex::viewer
