// Clients that stall or sit idle are disconnected, so they cannot hold the server's threads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_client.h"
#include "raw_connection.h"

namespace server_test {
namespace {

TEST(SlowClients, AStalledRequestIsCutOffAndCountsNothing) {
  const TempDir dir;
  ServerProcess server({"--db", dir.path() + "/s.db", "--client-timeout", "1"});
  RawConnection stalled(server.port());
  ASSERT_TRUE(stalled.Send(
      "POST /SLOTs/PHP/jackpot.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 34\r\n\r\n"
      "name=Game&add=45000"));  // the rest never comes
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
