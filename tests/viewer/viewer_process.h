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
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/ascii.h"

extern char** environ;

// The real viewer as a process, and a plain HTTP client to talk to it.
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

}  // namespace quorvex::testing
