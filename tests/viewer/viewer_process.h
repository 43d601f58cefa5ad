#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "archive/ascii.h"
#include "viewer/agent_tag.h"

extern char** environ;

// The real viewer as a process, a plain HTTP client to talk to it, and a
// browser session with it as its window holds one.
namespace quorvex::testing {

// Starts `program` with `arguments`; its standard output is a pipe, its
// standard error a file. Sends SIGTERM and waits when it goes.
class ViewerProcess {
 public:
  ViewerProcess(const std::string& program, std::vector<std::string> arguments,
                const std::vector<std::string>& environment) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings = environment;
    for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int error =
        posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (error != 0) throw std::runtime_error("cannot start " + program);
    out_ = ::fdopen(out[0], "r");
  }
  ViewerProcess(const ViewerProcess&) = delete;
  ViewerProcess& operator=(const ViewerProcess&) = delete;
  ~ViewerProcess() {
    if (pid_ > 0) Stop();
    if (out_ != nullptr) std::fclose(out_);
  }

  // The next line of standard output, without its "\n"; "" at the end.
  std::string ReadLine() {
    std::string line;
    for (int c = std::fgetc(out_); c != EOF && c != '\n'; c = std::fgetc(out_)) {
      line += static_cast<char>(c);
    }
    return line;
  }
  // The rest of standard output (until the process closes it).
  std::string ReadRest() {
    std::string rest;
    for (int c = std::fgetc(out_); c != EOF; c = std::fgetc(out_)) rest += static_cast<char>(c);
    return rest;
  }

  // SIGTERM, then the wait status.
  int Stop() {
    ::kill(pid_, SIGTERM);
    return Wait();
  }
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
    return status;
  }

 private:
  pid_t pid_ = 0;
  FILE* out_ = nullptr;
};

struct HttpResponse {
  int status = 0;
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string raw;

  std::string Header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? "" : found->second;
  }
};

// One connection to `address`:`port`; `address` as text ("127.23.4.5").
class HttpConnection {
 public:
  HttpConnection(const std::string& address, int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1 ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
      ::close(fd_);
      throw std::runtime_error("cannot connect to " + address + ":" + std::to_string(port));
    }
  }
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;
  ~HttpConnection() { ::close(fd_); }

  void Send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("send failed");
      sent += static_cast<size_t>(n);
    }
  }

  // Reads one response; `head_only` for a reply to HEAD (no body follows).
  HttpResponse Receive(bool head_only = false) {
    HttpResponse response;
    size_t head_end;
    while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!Fill()) return response;  // closed before a whole head
    }
    const std::string head = buffer_.substr(0, head_end);
    buffer_.erase(0, head_end + 4);
    response.raw = head;
    response.status = std::stoi(head.substr(9, 3));
    size_t line_start = head.find("\r\n");
    while (line_start != std::string::npos) {
      const size_t line_end = head.find("\r\n", line_start + 2);
      const std::string line = head.substr(line_start + 2, line_end - line_start - 2);
      const size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        response.headers.emplace(AsciiLowered(line.substr(0, colon)), value);
      }
      line_start = line_end;
    }
    const std::string length_text = response.Header("content-length");
    if (head_only) return response;
    if (length_text.empty()) {
      while (Fill()) {
      }
      response.body = std::move(buffer_);
      buffer_.clear();
    } else {
      const size_t length = std::stoul(length_text);
      while (buffer_.size() < length && Fill()) {
      }
      response.body = buffer_.substr(0, length);
      buffer_.erase(0, std::min(length, buffer_.size()));
    }
    return response;
  }

 private:
  bool Fill() {
    char chunk[65536];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }

  int fd_;
  std::string buffer_;
};

// Sends one request on a new connection and reads its response.
inline HttpResponse Exchange(const std::string& address, int port, const std::string& request,
                             bool head_only = false) {
  HttpConnection connection(address, port);
  connection.Send(request);
  return connection.Receive(head_only);
}

// An HTML page of the site without a doctype, as the viewer serves it: the
// agent's tag first.
inline std::string Tagged(std::string_view page) {
  return std::string(viewer::kAgentTag) + std::string(page);
}

// The start URL that a program started with --no-browser prints,
// http://ADDRESS:PORT/?token=TOKEN, taken apart.
struct StartUrl {
  std::string address;
  int port = 0;
  std::string token;
};
// None when `line` is not such a URL.
inline std::optional<StartUrl> ParseStartUrl(const std::string& line) {
  std::smatch match;
  if (!std::regex_match(
          line, match, std::regex(R"(http://(127\.\d+\.\d+\.\d+):(\d+)/\?token=([0-9a-f]{64}))"))) {
    return std::nullopt;
  }
  return StartUrl{.address = match[1], .port = std::stoi(match[2]), .token = match[3]};
}

// The site's port named by a toolbar page (its body's data-site, the site's
// origin); 0 when the page names none.
inline int SitePortOf(const std::string& toolbar_page) {
  std::smatch match;
  if (!std::regex_search(toolbar_page, match,
                         std::regex(R"re(data-site="http://127\.\d+\.\d+\.\d+:(\d+)")re"))) {
    return 0;
  }
  return std::stoi(match[1]);
}

// The session's action key that a page of the viewer's UI carries in its
// <meta name="qv-key">; "" when it carries none.
inline std::string ActionKeyOf(const std::string& ui_page) {
  std::smatch match;
  if (!std::regex_search(ui_page, match,
                         std::regex(R"re(<meta name="qv-key" content="([^"]*)">)re"))) {
    return "";
  }
  return match[1];
}

// The ports that listen at `address` ("127.23.4.5"), from /proc/net/tcp: a
// viewer's UI, site and page ports, its random address being its own.
inline std::vector<int> ListeningPorts(const std::string& address) {
  in_addr wanted{};
  if (::inet_pton(AF_INET, address.c_str(), &wanted) != 1) return {};
  // The table writes the address as the number its bytes make in memory.
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", wanted.s_addr);
  std::vector<int> ports;
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (state == "0A" && local.starts_with(std::string(hex) + ":")) {
      ports.push_back(std::stoi(local.substr(9), nullptr, 16));
    }
  }
  return ports;
}

// A browser session with a running viewer, as its window holds it: the
// viewer's address, the ports of its UI and of the site, the session's
// cookie and the action key that the UI's forms carry.
struct ViewerSession {
  std::string address;
  int ui_port = 0;
  int site_port = 0;   // 0 until a toolbar page has named it
  std::string cookie;  // NAME=VALUE; "" for none
  std::string key;     // "" until a page of the UI has been read

  std::string Host(int port) const { return address + ":" + std::to_string(port); }
  std::string Origin(int port) const { return "http://" + Host(port); }
  std::string UiOrigin() const { return Origin(ui_port); }

  // A request of the session's to `port`: its Host, the cookie, `extra`
  // header lines (each with its CR LF) and, for a POST, the form `body`. The
  // connection closes after it.
  std::string Request(int port, const std::string& method, const std::string& target,
                      const std::string& extra = "", const std::string& body = "") const {
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: " + Host(port) + "\r\n";
    if (!cookie.empty()) request += "Cookie: " + cookie + "\r\n";
    request += extra;
    if (method == "POST" || !body.empty()) {
      request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\n";
    }
    return request + "Connection: close\r\n\r\n" + body;
  }
  HttpResponse Get(int port, const std::string& target, const std::string& extra = "") const {
    return Exchange(address, port, Request(port, "GET", target, extra));
  }
  HttpResponse GetSite(const std::string& target, const std::string& extra = "") const {
    return Get(site_port, target, extra);
  }
  // A form of the UI's own pages: from the UI's origin, with the action key
  // before the form-encoded `fields`.
  HttpResponse PostUi(const std::string& target, const std::string& fields) const {
    return Exchange(address, ui_port,
                    Request(ui_port, "POST", target, "Origin: " + UiOrigin() + "\r\n",
                            "qv-key=" + key + (fields.empty() ? "" : "&" + fields)));
  }
  // Gives the password of the protected page `path` (under /site/) as the
  // toolbar's prompt does; `password` form-encoded. A 200's body is the
  // page's address on its own port.
  HttpResponse Unlock(const std::string& path, const std::string& password) const {
    return PostUi("/qv/unlock", "path=" + path + "&password=" + password);
  }
  // The port of `url` when it is an address of the viewer's
  // ("http://ADDRESS:PORT/..."), as a 303 or an unlocking names one; else 0.
  int PortOf(const std::string& url) const {
    const std::string prefix = "http://" + address + ":";
    if (!url.starts_with(prefix)) return 0;
    return std::stoi(url.substr(prefix.size()));
  }
  // A GET of `url`, an address of the viewer's; status 0 for any other.
  HttpResponse Follow(const std::string& url, const std::string& extra = "") const {
    const int port = PortOf(url);
    if (port == 0) return {};
    const size_t path = url.find('/', ("http://" + Host(port)).size());
    return Get(port, path == std::string::npos ? "/" : url.substr(path), extra);
  }
  // Reads the UI's first page: the action key it carries and, a toolbar
  // page, the site's port. Returns it.
  HttpResponse ReadUi() {
    HttpResponse page = Get(ui_port, "/");
    key = ActionKeyOf(page.body);
    if (const int port = SitePortOf(page.body); port != 0) site_port = port;
    return page;
  }
};

// The session that a window holds with the viewer whose UI is at `origin`
// ("http://ADDRESS:PORT") by its `cookie` (NAME=VALUE); its UI's first page
// read. Throws std::runtime_error when `origin` is not such an origin.
inline ViewerSession SessionOf(const std::string& origin, const std::string& cookie) {
  std::smatch match;
  if (!std::regex_match(origin, match, std::regex(R"(http://(127\.\d+\.\d+\.\d+):(\d+))"))) {
    throw std::runtime_error("not a viewer's origin: " + origin);
  }
  ViewerSession session;
  session.address = match[1];
  session.ui_port = std::stoi(match[2]);
  session.cookie = cookie;
  session.ReadUi();
  return session;
}

// The session of the viewer that printed `start_url` (started with
// --no-browser), opened with its token; its UI's first page read. Throws
// std::runtime_error when the line is no start URL or the token opens nothing.
inline ViewerSession OpenSession(const std::string& start_url) {
  const std::optional<StartUrl> start = ParseStartUrl(start_url);
  if (!start) throw std::runtime_error("no start URL: " + start_url);
  ViewerSession session;
  session.address = start->address;
  session.ui_port = start->port;
  const HttpResponse opened = session.Get(start->port, "/?token=" + start->token);
  const std::string set_cookie = opened.Header("set-cookie");
  if (set_cookie.empty()) throw std::runtime_error("the start URL opens no session: " + opened.raw);
  session.cookie = set_cookie.substr(0, set_cookie.find(';'));
  session.ReadUi();
  return session;
}

}  // namespace quorvex::testing
