// The real quorvex-viewer's delivery of files and its connections: byte
// ranges of stored, deflated and decrypted files, memory while many clients
// fetch a large file, floods of idle connections, and what a program it
// starts inherits.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/stand_in_browser.h"
#include "tests/viewer/viewer_process.h"
#include "tests/viewer/viewer_test_site.h"
#include "tests/viewer/zlib_check.h"
#include "viewer/name_lookup.h"
#include "viewer/site_archive.h"

namespace quorvex::testing {
namespace {

const std::string kViewer = QUORVEX_VIEWER_PATH;

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The viewer started with fork and exec, so that its descriptor limit can be
// set in the child and its /proc entry read; its standard error goes to
// `error_file` when one is given. SIGTERM and a wait when it goes.
class Viewer {
 public:
  Viewer(const std::string& program, std::vector<std::string> arguments,
         std::vector<std::string> environment, rlim_t descriptor_limit = 0,
         const std::string& error_file = "") {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (descriptor_limit != 0) {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = descriptor_limit;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
      }
      ::dup2(out[1], STDOUT_FILENO);
      if (!error_file.empty()) {
        const int err = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0) ::_exit(126);
        ::dup2(err, STDERR_FILENO);
      }
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    if (pid_ < 0) throw std::runtime_error("fork");
    out_ = ::fdopen(out[0], "r");
  }
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;
  ~Viewer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::fclose(out_);
  }

  pid_t Pid() const { return pid_; }

  // The wait status once the viewer has ended by itself, waiting at most
  // `guard`; none while it still runs.
  std::optional<int> EndWithin(std::chrono::seconds guard) {
    const auto limit = std::chrono::steady_clock::now() + guard;
    do {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < limit);
    return std::nullopt;
  }

  std::string ReadLine() {
    std::string line;
    for (int c = std::fgetc(out_); c != EOF && c != '\n'; c = std::fgetc(out_)) {
      line += static_cast<char>(c);
    }
    return line;
  }

  // The CPU time the process has used so far, in clock ticks.
  long CpuTicks() const {
    const std::string stat = ReadText("/proc/" + std::to_string(pid_) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long user = 0;
    long system = 0;
    // state is field 3; utime and stime are fields 14 and 15.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
      if (number == 14) user = std::stol(field);
      if (number == 15) system = std::stol(field);
    }
    return user + system;
  }

  // The peak resident memory (VmHWM), in kB.
  long PeakKilobytes() const {
    std::istringstream status(ReadText("/proc/" + std::to_string(pid_) + "/status"));
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    }
    return -1;
  }

 private:
  pid_t pid_ = 0;
  FILE* out_ = nullptr;
};

// A file of `size` bytes: text that deflates well, or random bytes that do
// not.
std::string MakeFile(size_t size, bool packs) {
  std::mt19937 random(size);
  std::string file;
  file.reserve(size + 100);
  while (file.size() < size) {
    if (packs) {
      file += "frame " + std::to_string(file.size() % 7919) + " of the repair video; ";
      file += static_cast<char>('a' + random() % 26);
    } else {
      file += static_cast<char>(random());
    }
  }
  file.resize(size);
  return file;
}

// The socket address of `address`:`port`; `address` as text ("127.23.4.5").
sockaddr_in SocketAddress(const std::string& address, int port) {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, address.c_str(), &peer.sin_addr);
  return peer;
}

// Sends `request` on a new connection and reads until the viewer closes it,
// waiting at most `seconds` for each read; what came so far.
std::string ExchangeWithin(const std::string& address, int port, const std::string& request,
                           int seconds) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const timeval timeout{seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  const sockaddr_in peer = SocketAddress(address, port);
  std::string reply;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(request.size())) {
    char chunk[4096];
    for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) {
      reply.append(chunk, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return reply;
}

class ViewerTransportTest : public ViewerSiteTest {
 protected:
  // Builds the site behind the real viewer, starts it with --no-browser,
  // opens the browser session with the start URL's token and, for a site
  // with a password, unlocks it.
  void Start(TestSite site, rlim_t descriptor_limit = 0) {
    site.viewer = kViewer;
    program_ = Build(site);
    viewer_ = std::make_unique<Viewer>(
        program_, std::vector<std::string>{"--no-browser"},
        std::vector<std::string>{"XDG_STATE_HOME=" + (dir_ / "state").string()}, descriptor_limit);
    session_ = OpenSession(viewer_->ReadLine());
    if (!site.site_password.empty()) {
      ASSERT_EQ(session_.PostUi("/", "password=" + site.site_password).status, 303);
      session_.ReadUi();
    }
    ASSERT_NE(session_.site_port, 0) << "no toolbar page names the site's port";
    address_ = session_.address;
    port_ = session_.ui_port;
    host_ = session_.Host(port_);
    site_port_ = session_.site_port;
  }

  // A request of the session's to the site's port.
  std::string Request(const std::string& method, const std::string& target,
                      const std::string& extra = "", const std::string& body = "") const {
    return session_.Request(site_port_, method, target, extra, body);
  }
  HttpResponse Get(const std::string& target, const std::string& extra = "") const {
    return session_.GetSite(target, extra);
  }

  std::string program_;
  std::unique_ptr<Viewer> viewer_;
  ViewerSession session_;
  std::string address_;
  int port_ = 0;  // the UI's
  std::string host_;
  int site_port_ = 0;
};

TEST_F(ViewerTransportTest, RangesGiveTheFileByteForByte) {
  // Small files are unpacked whole and kept, large ones unpacked as they are
  // sent; with a whole-site password every one is decrypted as it is sent.
  // (Stored entries are read the same way: see the entry body's tests.)
  const struct {
    std::string name;
    std::string bytes;
  } files[] = {
      {"media/small.txt", MakeFile(20'000, true)},
      {"media/large.txt", MakeFile(3'000'000, true)},
      {"media/noise.bin", MakeFile(1'500'000, false)},
  };
  for (const auto& file : files) WriteFile("site/" + file.name, file.bytes);
  for (const std::string password : {"", "whole site"}) {
    SCOPED_TRACE(password.empty() ? "plain site" : "whole-site password");
    TestSite site = Site(password.empty() ? "plain.run" : "locked.run");
    site.site_password = password;
    Start(site);
    {
      const viewer::SiteArchive archive(program_);
      for (const auto& file : files) {
        const viewer::SiteEntry* entry = archive.Find(viewer::NameKey(file.name));
        ASSERT_NE(entry, nullptr) << file.name;
        ASSERT_TRUE(entry->Deflated()) << file.name;
        ASSERT_EQ(entry->Encrypted(), !password.empty()) << file.name;
      }
    }
    const std::string no_store = password.empty() ? "" : "no-store";
    for (const auto& file : files) {
      const std::string target = "/site/" + file.name;
      const uint64_t size = file.bytes.size();
      const std::string total = "/" + std::to_string(size);
      const uint64_t middle = size / 3;
      const uint64_t middle_end = std::min<uint64_t>(size - 1, middle + 70'000);
      const struct {
        std::string range;
        uint64_t first;
        uint64_t last;
      } parts[] = {
          {"bytes=0-0", 0, 0},
          {"bytes=" + std::to_string(middle) + "-" + std::to_string(middle_end), middle,
           middle_end},
          {"bytes=" + std::to_string(size - 7) + "-", size - 7, size - 1},
          {"bytes=-1000", size - 1000, size - 1},
          {"bytes=0-" + std::to_string(size * 2), 0, size - 1},
      };
      for (const auto& part : parts) {
        // Even to a browser that takes gzip a part is the file's own bytes.
        const HttpResponse response =
            Get(target, "Range: " + part.range + "\r\nAccept-Encoding: gzip\r\n");
        EXPECT_EQ(response.status, 206) << target << " " << part.range;
        EXPECT_EQ(response.Header("content-range"),
                  "bytes " + std::to_string(part.first) + "-" + std::to_string(part.last) + total)
            << target << " " << part.range;
        EXPECT_EQ(response.Header("content-encoding"), "") << target << " " << part.range;
        EXPECT_EQ(response.Header("cache-control"), no_store) << target;
        EXPECT_TRUE(response.body == file.bytes.substr(part.first, part.last - part.first + 1))
            << target << " " << part.range;
      }
      // Past the end: 416 and the size.
      const HttpResponse beyond = Get(target, "Range: bytes=" + std::to_string(size) + "-\r\n");
      EXPECT_EQ(beyond.status, 416) << target;
      EXPECT_EQ(beyond.Header("content-range"), "bytes */" + std::to_string(size)) << target;
      EXPECT_EQ(beyond.body, "") << target;
      // Several ranges, or a conditional one, get the whole file.
      for (const std::string extra :
           {"Range: bytes=0-1,5-6\r\n", "Range: bytes=0-1\r\nIf-Range: \"x\"\r\n", ""}) {
        const HttpResponse whole = Get(target, extra);
        EXPECT_EQ(whole.status, 200) << target << " " << extra;
        EXPECT_EQ(whole.Header("accept-ranges"), "bytes") << target;
        EXPECT_EQ(whole.Header("cache-control"), no_store) << target;
        EXPECT_TRUE(whole.body == file.bytes) << target << " " << extra;
      }
      // The whole file gzip-framed straight from its (decrypted) deflate data.
      const HttpResponse gzip = Get(target, "Accept-Encoding: gzip\r\n");
      EXPECT_EQ(gzip.Header("content-encoding"), "gzip") << target;
      EXPECT_EQ(gzip.Header("cache-control"), no_store) << target;
      EXPECT_TRUE(Gunzip(gzip.body) == file.bytes) << target;
    }
    viewer_.reset();
  }
}

TEST_F(ViewerTransportTest, ManyClientsOfALargeFileKeepMemoryBounded) {
  constexpr size_t kSize = 40 << 20;
  const std::string film = MakeFile(kSize, true);
  const uint32_t crc = CrcOf(film);
  WriteFile("site/film.txt", film);
  Start(Site());
  constexpr int kClients = 16;
  std::vector<std::unique_ptr<HttpConnection>> connections;
  for (int i = 0; i < kClients; ++i) {
    connections.push_back(std::make_unique<HttpConnection>(address_, site_port_));
    connections.back()->Send(Request("GET", "/site/film.txt"));
  }
  std::vector<HttpResponse> responses(kClients);
  std::vector<std::thread> readers;
  for (int i = 0; i < kClients; ++i) {
    readers.emplace_back([&, i] { responses[i] = connections[i]->Receive(); });
  }
  for (std::thread& reader : readers) reader.join();
  for (const HttpResponse& response : responses) {
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body.size(), kSize);
    EXPECT_EQ(CrcOf(response.body), crc);
  }
  // The program, the mapped site (about a tenth of the file) and a few
  // blocks per client; a file unpacked whole per client would take 640 MB.
  EXPECT_LT(viewer_->PeakKilobytes(), 150 * 1024);
}

TEST_F(ViewerTransportTest, FloodOfIdleConnectionsLocksNobodyOut) {
  // Far fewer descriptors than the flood has connections.
  Start(Site(), 64);
  const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
  // An idle viewer uses next to no CPU; one spinning on a ready socket takes
  // most of a core.
  const auto idle = [&] {
    const long before = viewer_->CpuTicks();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return viewer_->CpuTicks() - before < ticks_per_second / 5;
  };
  // The authorised client is answered at once, not once the flood's
  // connections time out; 15 s leaves room for a loaded machine.
  const auto served = [&] {
    const std::string reply =
        ExchangeWithin(address_, site_port_, Request("GET", "/site/index.html"), 15);
    return reply.starts_with("HTTP/1.1 200 ") && reply.ends_with("\r\n\r\n" + Tagged(kIndex));
  };
  {
    std::vector<std::unique_ptr<HttpConnection>> flood;
    for (int i = 0; i < 300; ++i)
      flood.push_back(std::make_unique<HttpConnection>(address_, site_port_));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(idle());
    EXPECT_TRUE(served());
  }
  EXPECT_TRUE(served());
  EXPECT_TRUE(idle());
}

TEST_F(ViewerTransportTest, RefusedRequestClosesItsConnection) {
  Start(Site());
  HttpConnection connection(address_, port_);
  // Asks to keep the connection, without the session's cookie.
  connection.Send("GET /site/index.html HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n");
  const HttpResponse refused = connection.Receive();
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(AsciiLowered(refused.Header("connection")), "close");
  EXPECT_EQ(connection.Receive().status, 0);  // closed: no second response
}

// True when a connection to `address`:`port` is refused.
bool Refused(const std::string& address, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in peer = SocketAddress(address, port);
  const bool refused = ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0 &&
                       errno == ECONNREFUSED;
  ::close(fd);
  return refused;
}

TEST_F(ViewerTransportTest, BrowserItStartsHoldsNoneOfItsDescriptors) {
  // The stand-in browser notes what it holds and its way to the viewer, then
  // stays on after the viewer.
  const std::filesystem::path runtime = dir_ / "runtime";
  const std::filesystem::path report = dir_ / "report";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  InstallStandInBrowser(dir_ / "bin");
  TestSite site = Site();
  site.viewer = kViewer;
  const std::string program = Build(site);
  auto viewer = std::make_unique<Viewer>(
      program, std::vector<std::string>{},
      std::vector<std::string>{"PATH=" + (dir_ / "bin").string() + ":/usr/bin:/bin",
                               "XDG_RUNTIME_DIR=" + runtime.string(),
                               "XDG_STATE_HOME=" + (dir_ / "state").string(),
                               "QUORVEX_STAND_IN_REPORT=" + report.string()});
  const StandInReport browser = WaitForStandInReport(report);
  ASSERT_EQ(browser["status"], "200") << "the stand-in browser did not open the session";
  ASSERT_FALSE(browser.descriptors.empty());
  for (const std::string& descriptor : browser.descriptors) {
    EXPECT_EQ(descriptor.find("socket:"), std::string::npos) << descriptor;
  }

  // Every port of the viewer's: its UI's and its site's.
  session_ = SessionOf(browser["origin"], browser["cookie"]);
  std::vector<int> ports = ListeningPorts(session_.address);
  std::sort(ports.begin(), ports.end());
  std::vector<int> expected = {session_.ui_port, session_.site_port};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ports, expected);
  for (const int port : ports) EXPECT_FALSE(Refused(session_.address, port)) << port;
  viewer.reset();
  // The browser lives on; the viewer's ports must not.
  for (const int port : ports) EXPECT_TRUE(Refused(session_.address, port)) << port;
  browser.Kill();
}

// The file at `path` once it holds a whole line, waiting at most a minute
// (a guard against hangs); what it holds then.
std::string WhenItHoldsALine(const std::filesystem::path& path) {
  for (int i = 0; i < 600; ++i) {
    const std::string text = ReadText(path);
    if (text.find('\n') != std::string::npos) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return ReadText(path);
}

// A stand-in program: writes its arguments, one a line, to `arguments`, says
// something on standard output and error, and exits with `status`.
std::string StubProgram(const std::filesystem::path& arguments, int status) {
  return "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + arguments.string() +
         ".part'\nmv '" + arguments.string() + ".part' '" + arguments.string() +
         "'\necho 'stub browser output'\necho 'stub browser complaint' >&2\nexit " +
         std::to_string(status) + "\n";
}

// What a window does with the start page `file`: posts its token to the
// viewer's /qv/start as a page from a file does (Origin "null"). The answer;
// the token in `token`, the viewer's origin in `origin`.
HttpResponse PostStartPage(const std::filesystem::path& file, std::string& token,
                           std::string& origin) {
  const std::string page = ReadText(file);
  std::smatch match;
  if (!std::regex_search(page, match, std::regex(R"re(name="token" value="([0-9a-f]{64})")re"))) {
    return {};
  }
  token = match[1];
  if (!std::regex_search(
          page, match,
          std::regex(R"re(action="(http://(127\.\d+\.\d+\.\d+):(\d+))/qv/start")re"))) {
    return {};
  }
  origin = match[1];
  const std::string body = "token=" + token;
  return Exchange(match[2], std::stoi(match[3]),
                  "POST /qv/start HTTP/1.1\r\nHost: " + origin.substr(7) +
                      "\r\nOrigin: null\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                      "Content-Length: " +
                      std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

TEST_F(ViewerTransportTest, NoBrowserWindowIsToldOnOneLineAndTheSiteStillServes) {
  const std::filesystem::path bin = dir_ / "bin";
  const std::filesystem::path runtime = dir_ / "runtime";
  const std::filesystem::path state = dir_ / "state" / "quorvex-viewer";
  const std::filesystem::path arguments = dir_ / "arguments";
  const std::filesystem::path told = dir_ / "told";
  const std::filesystem::path shown = dir_ / "shown";
  struct Case {
    const char* what;
    std::optional<int> browser_status;  // none: no browser and no xdg-open at all
    bool protected_page;                // the site has one
  };
  const Case cases[] = {
      {"nothing to start", std::nullopt, false},
      {"a browser that fails", 1, false},
      // Ended at once with success, as one that hands its window to a browser
      // already running: then no window reports within the wait.
      {"a browser whose window never reports", 0, false},
      // Its browser keeps nothing on disk.
      {"a browser whose window never reports, a site with a protected page", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(bin);
    std::filesystem::remove_all(dir_ / "state");
    std::filesystem::remove_all(runtime);
    // The last case's words are not this one's.
    for (const auto& file : {arguments, told, shown}) std::filesystem::remove(file);
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    if (c.browser_status) {
      WriteFile("bin/chromium", StubProgram(arguments, *c.browser_status));
      std::filesystem::permissions(bin / "chromium", std::filesystem::perms::owner_all);
    }
    // The desktop's message window.
    WriteFile("bin/zenity", StubProgram(shown, 0));
    std::filesystem::permissions(bin / "zenity", std::filesystem::perms::owner_all);
    TestSite site = Site();
    site.viewer = kViewer;
    if (!c.protected_page) site.protect.clear();
    Viewer viewer(Build(site), {"--window-wait", "1"},
                  {"PATH=" + bin.string(), "DISPLAY=:quorvex-test",
                   "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=" + runtime.string(),
                   "XDG_STATE_HOME=" + (dir_ / "state").string()},
                  0, told.string());
    const std::string line = WhenItHoldsALine(told);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(
        line, match,
        std::regex("quorvex-viewer: no browser window could be opened; open (file://(" +
                   runtime.string() + "/quorvex-viewer-[^/]+)/start\\.html) in a browser\n")))
        << line;
    const std::string url = match[1];
    const std::string folder = match[2];
    // The message window names the same page.
    const std::string message = WhenItHoldsALine(shown);
    EXPECT_NE(message.find("Open this address in a browser:\n" + url + "\n"), std::string::npos)
        << message;

    // The page opens the session, and the site shows; the token it holds
    // reached no message and no process.
    std::string token;
    std::string origin;
    const HttpResponse opened = PostStartPage(folder + "/start.html", token, origin);
    ASSERT_FALSE(token.empty()) << "the start page holds no token";
    EXPECT_EQ(line.find(token), std::string::npos);
    EXPECT_EQ(message.find(token), std::string::npos);
    EXPECT_EQ(ProcessesShowing(token), std::vector<std::string>());
    EXPECT_EQ(opened.status, 200);
    EXPECT_FALSE(std::filesystem::exists(folder + "/start.html"));
    session_ = SessionOf(
        origin, opened.Header("set-cookie").substr(0, opened.Header("set-cookie").find(';')));
    EXPECT_NE(session_.Get(session_.ui_port, "/").body.find("id=\"qv-site\""), std::string::npos);
    EXPECT_EQ(session_.GetSite("/site/index.html").body, Tagged(kIndex));
    EXPECT_FALSE(viewer.EndWithin(std::chrono::seconds(2)));
    EXPECT_EQ(ReadText(told), line);  // told once

    if (!c.browser_status) continue;
    // The browser was asked for an app window on the start page, of the
    // site's class and a profile with password saving turned off: the site's
    // own, or one in the private folder, gone with the run, that keeps
    // nothing. Its output went to the log, not to the user's terminal.
    std::vector<std::string> given;
    std::istringstream lines(ReadText(arguments));
    for (std::string argument; std::getline(lines, argument);) given.push_back(argument);
    const std::string profile =
        c.protected_page ? folder + "/profile" : (state / "profiles" / "1234567").string();
    std::vector<std::string> expected = {"--app=" + url, "--user-data-dir=" + profile};
    if (c.protected_page) expected.push_back("--incognito");
    expected.insert(expected.end(),
                    {"--class=Test-Site", "--no-first-run", "--no-default-browser-check"});
    // Root's browser does not start with its sandbox; the log says why.
    const bool root = ::geteuid() == 0;
    if (root) expected.push_back("--no-sandbox");
    EXPECT_EQ(given, expected);
    EXPECT_EQ(ReadText(profile + "/Default/Preferences"),
              "{\"credentials_enable_service\": false, \"profile\": "
              "{\"password_manager_enabled\": false}}\n");
    EXPECT_EQ(std::filesystem::exists(state / "profiles"), !c.protected_page);
    const std::string log = ReadText(state / "browser.log");
    EXPECT_NE(log.find("stub browser output"), std::string::npos) << log;
    EXPECT_NE(log.find("stub browser complaint"), std::string::npos) << log;
    EXPECT_EQ(log.starts_with("Running as root: the browser is started with --no-sandbox"), root)
        << log;
    EXPECT_EQ(line.find("stub"), std::string::npos);
  }
}

TEST_F(ViewerTransportTest, PasswordPageKeepsTheProgramRunningWhileItReports) {
  const std::filesystem::path runtime = dir_ / "runtime";
  const std::filesystem::path report = dir_ / "report";
  const std::filesystem::path told = dir_ / "told";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  InstallStandInBrowser(dir_ / "bin");
  TestSite site = Site();
  site.viewer = kViewer;
  site.site_password = kSitePassword;
  Viewer viewer(
      Build(site), {"--window-wait", "1"},
      {"PATH=" + (dir_ / "bin").string() + ":/usr/bin:/bin",
       "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=" + runtime.string(),
       "XDG_STATE_HOME=" + (dir_ / "state").string(), "QUORVEX_STAND_IN_REPORT=" + report.string()},
      0, told.string());
  const StandInReport window = WaitForStandInReport(report);
  ASSERT_EQ(window["status"], "200") << "the stand-in browser did not open the session";
  // The window shows the password page, which reports as the toolbar does,
  // with the action key it carries.
  session_ = SessionOf(window["origin"], window["cookie"]);
  ASSERT_FALSE(session_.key.empty());
  ASSERT_EQ(session_.PostUi("/qv/heartbeat?w=5eed", "").status, 204);
  const std::string page = session_.Get(session_.ui_port, "/").body;
  EXPECT_NE(page.find("qv-password-form"), std::string::npos);
  EXPECT_NE(page.find("<script src=\"/qv/heartbeat.js\"></script>"), std::string::npos);
  EXPECT_EQ(session_.Get(session_.ui_port, "/qv/heartbeat.js").status, 200);

  // A locked site's window keeps nothing on disk: its profile is in the
  // private folder, none under the state directory.
  const std::vector<std::string>& given = window.arguments;
  ASSERT_FALSE(given.empty());
  const std::string app = given.front();
  std::smatch match;
  ASSERT_TRUE(std::regex_match(
      app, match,
      std::regex("--app=file://(" + runtime.string() + "/quorvex-viewer-[^/]+)/start\\.html")))
      << app;
  const std::string folder = match[1];
  EXPECT_NE(std::find(given.begin(), given.end(), "--incognito"), given.end());
  EXPECT_NE(std::find(given.begin(), given.end(), "--user-data-dir=" + folder + "/profile"),
            given.end());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "state" / "quorvex-viewer" / "profiles"));

  // A report without the action key is refused.
  EXPECT_EQ(Exchange(session_.address, session_.ui_port,
                     session_.Request(session_.ui_port, "POST", "/qv/closed?w=5eed",
                                      "Origin: " + session_.UiOrigin() + "\r\n"))
                .status,
            403);
  // Reported past the wait for a window: no word to the user, and it serves on.
  for (int beat = 0; beat < 6; ++beat) {
    EXPECT_EQ(session_.PostUi("/qv/heartbeat?w=5eed", "").status, 204);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  EXPECT_FALSE(viewer.EndWithin(std::chrono::seconds(0)));
  EXPECT_EQ(ReadText(told), "");
  // Once its window has gone, the program ends by itself, and its private
  // folder with it.
  EXPECT_EQ(session_.PostUi("/qv/closed?w=5eed", "").status, 204);
  const std::optional<int> status = viewer.EndWithin(std::chrono::seconds(60));
  ASSERT_TRUE(status.has_value()) << "the viewer did not end after its window had gone";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
  window.Kill();
}

}  // namespace
}  // namespace quorvex::testing
