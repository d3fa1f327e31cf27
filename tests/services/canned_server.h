#pragma once
// A loopback HTTP server that gives every request the same answer: a status line with its
// headers and a body of a given size. For the answers the development collector never gives
// (a redirect, a body of many megabytes).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <thread>

namespace cupfall::testing {

class CannedServer {
 public:
  /// `status` is the status line's code and text ("302 Found"); `headers` more header lines,
  /// each ending in "\r\n"; the body is `bodyBytes` bytes of 'x'.
  CannedServer(std::string status, std::string headers, std::size_t bodyBytes)
      : answer_("HTTP/1.1 " + status + "\r\n" + headers +
                "Content-Length: " + std::to_string(bodyBytes) + "\r\nConnection: close\r\n\r\n"),
        bodyBytes_(bodyBytes) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("no loopback socket");
    }
    url_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/client/access";
    worker_ = std::thread([this] { serve(); });
  }
  ~CannedServer() {
    stopping_ = true;
    worker_.join();
    ::close(listener_);
  }
  CannedServer(const CannedServer&) = delete;
  CannedServer& operator=(const CannedServer&) = delete;

  const std::string& url() const { return url_; }
  /// Requests answered so far.
  int requests() const { return requests_.load(); }
  /// Body bytes the client took before it closed the connection, over all requests.
  std::size_t bodyBytesSent() const { return bodySent_.load(); }

 private:
  void serve() {
    while (!stopping_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 20) <= 0) continue;
      int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      readRequest(client);
      ++requests_;
      answer(client);
      ::close(client);
    }
  }

  // The head, then as much of the body as Content-Length says.
  void readRequest(int client) {
    std::string request;
    char buffer[4096];
    std::size_t wanted = std::string::npos;
    while (request.size() < wanted) {
      pollfd readable{client, POLLIN, 0};
      if (::poll(&readable, 1, 2000) <= 0) return;
      ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
      std::size_t headEnd = request.find("\r\n\r\n");
      if (wanted == std::string::npos && headEnd != std::string::npos) {
        std::size_t at = request.find("Content-Length: ");
        std::size_t body = at == std::string::npos ? 0 : std::stoul(request.substr(at + 16));
        wanted = headEnd + 4 + body;
      }
    }
  }

  void answer(int client) {
    if (!sendAll(client, answer_.data(), answer_.size())) return;
    const std::string chunk(64 * 1024, 'x');
    std::size_t left = bodyBytes_;
    while (left > 0 && !stopping_) {
      std::size_t n = std::min(left, chunk.size());
      if (!sendAll(client, chunk.data(), n)) return;  // the client hung up
      bodySent_ += n;
      left -= n;
    }
  }

  bool sendAll(int client, const char* data, std::size_t size) {
    while (size > 0) {
      ssize_t n = ::send(client, data, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  std::string answer_;
  std::size_t bodyBytes_;
  std::string url_;
  int listener_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::atomic<std::size_t> bodySent_{0};
  std::thread worker_;
};

}  // namespace cupfall::testing
