#pragma once
// A raw TCP connection to the server on 127.0.0.1, for clients that misbehave on purpose:
// silent, trickling, stalled, pipelining. It can come from any loopback address (127.0.0.0/8), so
// that several such clients are not one client to the server's per-address limits. Receiving is
// bounded (30 s), should the server never hang up.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace server_test {

class RawConnection {
 public:
  explicit RawConnection(int port, const std::string& from = "127.0.0.1")
      : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in source{};
    source.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &source.sin_addr);
    if (fd_ >= 0) bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval limit{30, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      if (fd_ >= 0) close(fd_);
      throw std::runtime_error("cannot connect");
    }
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  ~RawConnection() { close(fd_); }

  int fd() const { return fd_; }

  // True when every byte went out.
  bool Send(const std::string& bytes) {
    return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // True while the server has neither answered nor hung up (looks without waiting).
  bool Silent() {
    char c = 0;
    const ssize_t n = recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  // Everything the server sends until it hangs up (or the receive limit runs out).
  std::string ReadAll() {
    std::string all;
    char buffer[4096];
    for (;;) {
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return all;
      all.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // The first `count` replies the server sends (each framed by its Content-Length; an interim
  // "100 Continue" is skipped), fewer if it hangs up first: status and body of each.
  std::vector<std::pair<int, std::string>> ReadReplies(std::size_t count) {
    std::vector<std::pair<int, std::string>> replies;
    std::string data;
    char buffer[65536];
    while (replies.size() < count) {
      const std::size_t head_end = data.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        const int status = std::atoi(data.c_str() + 9);
        std::size_t length = 0;
        const std::size_t at = data.find("Content-Length: ");
        if (at != std::string::npos && at < head_end) length = std::strtoul(data.c_str() + at + 16, nullptr, 10);
        if (status == 100) {
          data.erase(0, head_end + 4);
          continue;
        }
        if (data.size() >= head_end + 4 + length) {
          replies.emplace_back(status, data.substr(head_end + 4, length));
          data.erase(0, head_end + 4 + length);
          continue;
        }
      }
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      data.append(buffer, static_cast<std::size_t>(n));
    }
    return replies;
  }
  // True once the server has closed the connection (whatever it said before); false if it was
  // still open when the receive limit ran out.
  bool ClosedByServer() {
    char buffer[512];
    for (;;) {
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n == 0) return true;
      if (n < 0) return errno == ECONNRESET;
    }
  }

 private:
  int fd_;
};

}  // namespace server_test
