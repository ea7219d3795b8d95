// Clients that stall or sit idle are disconnected, so they cannot hold the server's threads.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "game_client.h"

namespace server_test {
namespace {

// A raw TCP connection to the server, for clients that misbehave on purpose.
class RawConnection {
 public:
  explicit RawConnection(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Waiting for the server to hang up is bounded too, should it never do so.
    timeval limit{30, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      throw std::runtime_error("cannot connect");
    }
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  ~RawConnection() { close(fd_); }

  void Send(const std::string& bytes) {
    ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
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

TEST(SlowClients, AStalledRequestIsCutOffAndCountsNothing) {
  const TempDir dir;
  ServerProcess server({"--db", dir.path() + "/s.db", "--client-timeout", "1"});
  RawConnection stalled(server.port());
  stalled.Send(
      "POST /SLOTs/PHP/jackpot.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 34\r\n\r\n"
      "name=Game&add=45000");  // the rest never comes
  EXPECT_EQ(Jackpot(*server.Client(), "Game", "0", false), "10000000") << "others are served";
  EXPECT_TRUE(stalled.ClosedByServer());
  EXPECT_EQ(Jackpot(*server.Client(), "Game", "0", false), "10000000");
}

TEST(SlowClients, IdleConnectionsCannotStarveTheOthers) {
  const TempDir dir;
  constexpr int kThreads = 4;
  ServerProcess server({"--db", dir.path() + "/s.db", "--threads", std::to_string(kThreads),
                        "--client-timeout", "1"});
  // As many silent connections as the server has threads, connected before the real client.
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < kThreads; ++i) idle.push_back(std::make_unique<RawConnection>(server.port()));
  EXPECT_EQ(Jackpot(*server.Client(), "Game", "7", false), "10000007");
  for (auto& connection : idle) EXPECT_TRUE(connection->ClosedByServer());
}

}  // namespace
}  // namespace server_test
