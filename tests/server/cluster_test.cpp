// Three servers on one PostgreSQL database behind HAProxy (server/deploy/haproxy.cfg), which they
// trust to name the client: under a load of jackpot contributions and ranking posts through the
// proxy, one server is killed and started again. Every answered contribution and post stays
// durable and the pool stays exact: it holds the seed plus every answered contribution, plus at
// most the unanswered ones (which may or may not have been committed when their server died),
// and all three servers agree on it. The claim rules hold per player address behind the proxy.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game_client.h"
#include "pg_cluster.h"
#include "raw_connection.h"

extern char** environ;

namespace server_test {
namespace {

using namespace std::chrono_literals;

// A child process with its output sent to `log`; killed (SIGKILL) when this ends, unless it was
// stopped before.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Signal(SIGKILL); }
  // Sends `signal` and reaps the child; returns its exit code (-signal when killed).
  int Signal(int signal) {
    if (pid_ <= 0) return 0;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
};

// Waits until GET `path` on `port` answers 200 (at most 20 s).
bool AnswersOk(int port, const std::string& path) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(1);
  client.set_read_timeout(2);
  for (int i = 0; i < 200; ++i) {
    if (const auto res = client.Get(path); res && res->status == 200) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ClusterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (PgCluster::BinDir().empty()) GTEST_SKIP() << "PostgreSQL is not installed";
    const CommandResult haproxy = RunCommand({"sh", "-c", "command -v haproxy"});
    if (haproxy.exit_code != 0) FAIL() << "haproxy is missing (scripts/setup installs it)";
    haproxy_ = haproxy.output.substr(0, haproxy.output.find('\n'));
    database_ = std::make_unique<PgCluster>();
  }

  std::unique_ptr<Child> StartServer(int index) {
    // Every loader, recorder and the final probe come from one client address through the proxy,
    // so no rate per address or device applies: the test is about durability, not the limits
    // (on a slow machine the jackpot loaders would otherwise run into the address's rate).
    auto child = std::make_unique<Child>(
        std::vector<std::string>{ServerBinary(), "--listen", "127.0.0.1:" + std::to_string(ports_[index]), "--db",
                                 database_->Url(), "--trusted-proxy", "127.0.0.1", "--records-rate-per-device",
                                 "off", "--records-rate-per-address", "off", "--jackpot-rate-per-address", "off"},
        dir_.path() + "/server" + std::to_string(index) + ".log");
    EXPECT_TRUE(AnswersOk(ports_[index], "/readyz")) << ReadFile(dir_.path() + "/server" + std::to_string(index) + ".log");
    return child;
  }

  std::unique_ptr<Child> StartProxy() {
    std::string servers;
    for (std::size_t i = 0; i < ports_.size(); ++i) {
      servers += "  server s" + std::to_string(i) + " 127.0.0.1:" + std::to_string(ports_[i]) + " check\n";
    }
    std::string config = ReadFile(std::string(SLOTS_SOURCE_DIR) + "/server/deploy/haproxy.cfg");
    config = std::regex_replace(config, std::regex("@FRONTEND@"), "127.0.0.1:" + std::to_string(proxy_port_));
    config = std::regex_replace(config, std::regex("@SERVERS@\n"), servers);
    const std::string path = dir_.path() + "/haproxy.cfg";
    std::ofstream(path) << config;
    auto proxy = std::make_unique<Child>(std::vector<std::string>{haproxy_, "-db", "-f", path},
                                         dir_.path() + "/haproxy.log");
    EXPECT_TRUE(AnswersOk(proxy_port_, "/readyz")) << ReadFile(dir_.path() + "/haproxy.log");
    return proxy;
  }

  TempDir dir_;
  std::string haproxy_;
  std::unique_ptr<PgCluster> database_;
  std::vector<int> ports_ = {FreeLoopbackPort(), FreeLoopbackPort(), FreeLoopbackPort()};
  int proxy_port_ = FreeLoopbackPort();
};

TEST_F(ClusterTest, APoolStaysExactAndEveryAnsweredContributionDurableWhileAServerIsKilledAndRestarted) {
  std::vector<std::unique_ptr<Child>> servers;
  for (std::size_t i = 0; i < ports_.size(); ++i) servers.push_back(StartServer(static_cast<int>(i)));
  auto proxy = StartProxy();

  constexpr int kLoaders = 8;
  constexpr long kBeforeKill = 400;  // answered contributions before the kill, then as many after the restart
  std::atomic<long> answered{0};
  std::atomic<long> unanswered{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> loaders;
  // Players posting their records, each with one more experience each time: the stored record
  // holds at least the last answered one.
  constexpr int kRecorders = 4;
  std::vector<std::atomic<long>> last_answered(kRecorders);
  std::vector<std::atomic<long>> last_sent(kRecorders);
  std::atomic<long> records_answered{0};
  for (int k = 0; k < kRecorders; ++k) {
    loaders.emplace_back([&, k] {
      httplib::Client client("127.0.0.1", proxy_port_);
      client.set_keep_alive(true);
      client.set_read_timeout(15);
      for (long exp = 1; !stop; ++exp) {
        Player player{"recorder" + std::to_string(k)};
        player.exp = std::to_string(exp);
        last_sent[k] = exp;
        const auto res = PostForm(client, "/SLOTs/PHP/Control.php", RecordFields("update", "Game", player));
        if (res && res->status == 200) {
          last_answered[k] = exp;
          ++records_answered;
        }
      }
    });
  }
  for (int t = 0; t < kLoaders; ++t) {
    loaders.emplace_back([&] {
      httplib::Client client("127.0.0.1", proxy_port_);
      client.set_keep_alive(true);
      client.set_read_timeout(15);
      while (!stop) {
        const auto res = PostForm(client, "/SLOTs/PHP/jackpot.php", {{"name", "Game"}, {"add", "1"}, {"isJackpot", "False"}});
        ++(res && res->status == 200 ? answered : unanswered);
      }
    });
  }
  const auto wait_for = [&](long count) {
    for (int i = 0; i < 3000 && answered < count; ++i) std::this_thread::sleep_for(10ms);
  };
  wait_for(kBeforeKill);
  servers[1]->Signal(SIGKILL);
  const long at_kill = answered;
  servers[1] = StartServer(1);
  wait_for(at_kill + kBeforeKill);
  stop = true;
  for (auto& t : loaders) t.join();

  // Every server reads the same pool from the shared database.
  std::vector<long long> pools;
  for (int port : ports_) {
    httplib::Client client("127.0.0.1", port);
    pools.push_back(std::stoll(Jackpot(client, "Game", "0", false)));
  }
  const long long seed = 10'000'000;
  std::printf("cluster test: %ld contributions answered, %ld not (across the kill); pool %lld\n", answered.load(),
              unanswered.load(), pools[0]);
  EXPECT_GE(answered, 2 * kBeforeKill);
  EXPECT_EQ(pools[1], pools[0]);
  EXPECT_EQ(pools[2], pools[0]);
  EXPECT_GE(pools[0], seed + answered) << "answered contributions were lost";
  EXPECT_LE(pools[0], seed + answered + unanswered) << "contributions were counted twice";

  // Every answered record post is in the database (a player's record is never older than the last
  // answer it got); the recorders lead the ranking.
  httplib::Client client("127.0.0.1", proxy_port_);
  const nlohmann::json ranking = GetRank(client, "Game", Player{"probe"});
  std::printf("cluster test: %ld record posts answered\n", records_answered.load());
  EXPECT_GE(records_answered, 2 * kRecorders);
  for (int k = 0; k < kRecorders; ++k) {
    long stored = -1;
    for (const auto& row : ranking["Items"]) {
      if (row["User"] == "recorder" + std::to_string(k)) stored = std::stol(row["EXP"].get<std::string>());
    }
    EXPECT_GE(stored, last_answered[k].load()) << "an answered record post was lost";
    EXPECT_LE(stored, last_sent[k].load());
  }

  // A claim through the proxy pays the whole pool and refills it to the seed.
  EXPECT_EQ(std::stoll(Jackpot(client, "Game", "0", true)), pools[0]);
  EXPECT_EQ(std::stoll(Jackpot(client, "Game", "0", false)), seed);

  // Behind the proxy each player is its own address: a player that contributed to a pool may
  // claim it, another who did not may not (were the proxy not trusted, both would be the proxy's
  // address, which contributed).
  const auto post_from = [&](const std::string& from, const std::string& form) {
    RawConnection raw(proxy_port_, from);
    raw.Send("POST /SLOTs/PHP/jackpot.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
             "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
             std::to_string(form.size()) + "\r\n\r\n" + form);
    // The proxy writes header names in lower case: the reply is read to its end (Connection: close).
    const std::string reply = raw.ReadAll();
    const std::size_t body = reply.find("\r\n\r\n");
    if (reply.size() < 12 || body == std::string::npos) return std::pair<int, std::string>{0, reply};
    return std::pair<int, std::string>{std::atoi(reply.c_str() + 9), reply.substr(body + 4)};
  };
  EXPECT_EQ(post_from("127.3.0.1", "name=Game2&add=1000&isJackpot=False").first, 200);
  EXPECT_EQ(post_from("127.3.0.1", "name=Game2&add=500&isJackpot=False").first, 200);
  const auto stranger = post_from("127.3.0.2", "name=Game2&add=0&isJackpot=True");
  EXPECT_EQ(stranger.first, 403) << stranger.second;
  const auto player = post_from("127.3.0.1", "name=Game2&add=0&isJackpot=True");
  EXPECT_EQ(player.first, 200) << player.second;
  EXPECT_EQ(player.second, std::to_string(seed + 1500));
  proxy->Signal(SIGTERM);
  for (auto& s : servers) EXPECT_EQ(s->Signal(SIGTERM), 0);
}

}  // namespace
}  // namespace server_test
