// Clients that abuse connections rather than fields: thousands that connect and say nothing,
// one that trickles its headers a byte at a time, one that stops in the middle of its headers.
// None of them keeps the server from answering another client at once, and none changes
// anything. (A request stalled in its body and a handful of idle clients against a small pool
// are slow_client_test.cpp.)

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "game_client.h"
#include "raw_connection.h"

namespace server_test {
namespace {

// As many descriptors as the hard limit allows (the server started afterwards inherits them).
int RaiseDescriptorLimit(int wanted) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  const rlim_t goal = std::min<rlim_t>(limit.rlim_max, static_cast<rlim_t>(wanted));
  if (limit.rlim_cur < goal) {
    limit.rlim_cur = goal;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  getrlimit(RLIMIT_NOFILE, &limit);
  return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

TEST(AbuseConnections, ThousandsOfSilentConnectionsDoNotKeepAnotherClientWaiting) {
  const int idle = std::min(2000, RaiseDescriptorLimit(4200) - 200);
  if (idle < 500) GTEST_SKIP() << "too few file descriptors here for the test to mean anything";
  const TempDir dir;
  // The deadlines outlast the test, so the crowd is there, whatever this machine's speed, until
  // the client has been answered (their closing at the deadline is attack_test.cpp's).
  ServerProcess server({"--db", dir.path() + "/s.db", "--head-timeout", "300", "--keep-alive-timeout", "300",
                        "--client-timeout", "300"});
  std::vector<std::unique_ptr<RawConnection>> crowd;
  // From several addresses, 100 each, below the per-address limit.
  for (int i = 0; i < idle; ++i) {
    crowd.push_back(std::make_unique<RawConnection>(server.port(), "127.0.1." + std::to_string(1 + i / 100)));
  }
  // The server takes connections in the order they came, so the client's being answered means
  // the whole crowd had been taken in before.
  EXPECT_EQ(Jackpot(*server.Client(), "Game", "7", false), "10000007");
  int open = 0;
  for (auto& c : crowd) open += c->Silent();
  EXPECT_EQ(open, idle) << "a silent connection was dropped before its deadline";
  crowd.clear();
  EXPECT_EQ(Jackpot(*server.Client(), "Game", "0", false), "10000007") << "the crowd counted nothing";
}

TEST(AbuseConnections, HeadersTrickledAByteAtATimeHoldUpNobodyAndAreRefusedWhenComplete) {
  const TempDir dir;
  ServerProcess server({"--db", dir.path() + "/s.db", "--client-timeout", "1"});
  const std::string body = "name=Game&add=-1&isJackpot=False";  // a bad contribution
  const std::string request = "POST /SLOTs/PHP/jackpot.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                              "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
  RawConnection slow(server.port());
  int served = 0;
  for (std::size_t i = 0; i < request.size(); ++i) {
    ASSERT_TRUE(slow.Send(request.substr(i, 1)));
    // Well inside the client timeout between bytes: the trickle is a live client.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (i % 30 == 15) {
      EXPECT_EQ(Jackpot(*server.Client(), "Game", "0", false), "10000000") << "another client waits";
      ++served;
    }
  }
  const std::string answer = slow.ReadAll().substr(0, 12);
  EXPECT_EQ(answer, "HTTP/1.1 400");
  EXPECT_GT(served, 3);
  EXPECT_EQ(Jackpot(*server.Client(), "Game", "0", false), "10000000");
}

TEST(AbuseConnections, AClientThatStopsInTheMiddleOfItsHeadersIsCutOffAndCountsNothing) {
  const TempDir dir;
  ServerProcess server({"--db", dir.path() + "/s.db", "--client-timeout", "1"});
  for (const char* head : {"POST /SLOTs/PHP/jackpot.php HTT", "POST /SLOTs/PHP/jackpot.php HTTP/1.1\r\nContent-Le"}) {
    SCOPED_TRACE(head);
    RawConnection stalled(server.port());
    ASSERT_TRUE(stalled.Send(head));
    EXPECT_EQ(Jackpot(*server.Client(), "Game", "0", false), "10000000") << "others are served meanwhile";
    const std::string said = stalled.ReadAll();  // until the server hangs up
    EXPECT_TRUE(said.empty() || said.rfind("HTTP/1.1 4", 0) == 0) << said;
  }
  EXPECT_EQ(Jackpot(*server.Client(), "Game", "0", false), "10000000");
}

}  // namespace
}  // namespace server_test
