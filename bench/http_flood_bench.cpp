// How long a known client of the viewer's HTTP server waits for its replies
// while another process keeps 2000 idle or half-sent connections open to the
// server, opening a new one for each the server lets go of; and the same
// without the flood, to compare:
//
//   KeptConnection...   a request on the client's keep-alive connection,
//                       which had a trusted reply before
//   FreshConnection...  connect, request, reply and close
//
// each ...Calm and ...Flooded. The flooded runs also report how many connections a second the flood
// opened, that is, how many the server took and let go of. The server runs
// with two threads, as the viewer does on a machine with two cores. Build in
// Release or RelWithDebInfo and run:
//
//   build/bench/http_flood_bench --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "tests/viewer/connection_flood.h"
#include "tests/viewer/viewer_process.h"
#include "viewer/http_server.h"

namespace quorvex {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kFloodConnections = 2000;
constexpr const char* kCookie = "session=known";

viewer::Reply Answer(const viewer::Request& request) {
  viewer::Reply reply;
  reply.SetBody("served");
  reply.trusted = request.cookie == kCookie;
  return reply;
}

std::string Request(const std::string& connection) {
  return "GET / HTTP/1.1\r\nHost: viewer\r\nCookie: " + std::string(kCookie) +
         "\r\nConnection: " + connection + "\r\n\r\n";
}

void Requests(benchmark::State& state, bool fresh, bool flooded) {
  viewer::HttpServer server(0);
  const std::string address = server.Address();
  const int port = server.Port();
  std::optional<testing::ConnectionFlood> flood;
  if (flooded) flood.emplace(address, port, kFloodConnections);  // forked before any thread
  std::thread serving([&server] { server.Run(Answer, 2, nullptr); });

  testing::HttpConnection kept(address, port);
  kept.Send(Request("keep-alive"));
  kept.Receive();
  const Clock::time_point flood_start = Clock::now();
  if (flood) {
    flood->Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // at full strength
  }
  for (auto _ : state) {
    testing::HttpResponse response;
    if (fresh) {
      response = testing::Exchange(address, port, Request("close"));
    } else {
      kept.Send(Request("keep-alive"));
      response = kept.Receive();
    }
    if (response.status != 200) {
      state.SkipWithError("a request had no reply");
      break;
    }
  }
  if (flood) {
    const double seconds = std::chrono::duration<double>(Clock::now() - flood_start).count();
    state.counters["flood_per_second"] = static_cast<double>(flood->Stop()) / seconds;
  }
  server.Stop();
  serving.join();
}

BENCHMARK_CAPTURE(Requests, KeptConnectionCalm, false, false)
    ->Iterations(500)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Requests, KeptConnectionFlooded, false, true)
    ->Iterations(500)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Requests, FreshConnectionCalm, true, false)
    ->Iterations(500)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Requests, FreshConnectionFlooded, true, true)
    ->Iterations(500)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorvex

BENCHMARK_MAIN();
