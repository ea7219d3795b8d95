// The jackpot under load: many clients on two servers sharing one database lose no contribution
// and count none twice, and a server killed mid-load loses nothing it had answered.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "game_client.h"

namespace server_test {
namespace {

constexpr int kClients = 64;
constexpr int kContributions = 50'000;          // the exactness run
constexpr int kKillRunContributions = 20'000;   // the kill run, at most
constexpr int kKillAfterAnswers = 5'000;        // one server dies once this many were answered
constexpr std::int64_t kSeed = 10'000'000;
constexpr std::uint32_t kRandomSeed = 20'240'611;

using JackpotLoadTest = BackendTest;
SLOTS_INSTANTIATE_BACKENDS(JackpotLoadTest);

std::int64_t ToNumber(const std::string& text) {
  std::int64_t value = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size() ? value : -1;
}

std::int64_t Pool(ServerProcess& server) {
  return ToNumber(Jackpot(*server.Client(), "Game", "0", false));
}

// One client's contribution sizes, 1 to 100,000 credits, drawn from its own seeded stream.
std::vector<std::int64_t> Contributions(int client, int count) {
  std::mt19937 random(kRandomSeed + static_cast<std::uint32_t>(client));
  std::uniform_int_distribution<std::int64_t> size(1, 100'000);
  std::vector<std::int64_t> adds(static_cast<std::size_t>(count));
  for (auto& add : adds) add = size(random);
  return adds;
}

// Sends one contribution; the pool it answers, or -1 when there was no 200 reply (then `why`
// says what went wrong, when given).
std::int64_t Contribute(httplib::Client& client, std::int64_t add, std::string* why = nullptr) {
  const auto res = PostForm(client, "/SLOTs/PHP/jackpot.php",
                            {{"name", "Game"}, {"add", std::to_string(add)}, {"isJackpot", "False"}});
  if (res && res->status == 200) return ToNumber(res->body);
  if (why) {
    *why = res ? std::to_string(res->status) + " " + res->body : httplib::to_string(res.error());
  }
  return -1;
}

TEST_P(JackpotLoadTest, TwoServersCountEveryContributionExactlyOnce) {
  auto a = StartServer({"--no-rate-limits"});
  auto b = StartServer({"--no-rate-limits"});
  ServerProcess* servers[] = {a.get(), b.get()};

  std::vector<std::vector<std::int64_t>> answers(kClients);
  std::mutex failures_mutex;
  std::vector<std::string> failures;
  std::int64_t total = 0;
  std::vector<std::vector<std::int64_t>> plan(kClients);
  for (int c = 0; c < kClients; ++c) {
    plan[c] = Contributions(c, kContributions / kClients + (c < kContributions % kClients ? 1 : 0));
    for (std::int64_t add : plan[c]) total += add;
  }

  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      auto client = servers[c % 2]->Client();
      for (std::int64_t add : plan[c]) {
        std::string why;
        const std::int64_t pool = Contribute(*client, add, &why);
        if (pool < 0) {
          std::lock_guard lock(failures_mutex);
          failures.push_back(why);
        }
        answers[c].push_back(pool);
      }
    });
  }
  for (auto& t : clients) t.join();

  EXPECT_EQ(failures, std::vector<std::string>{});
  EXPECT_EQ(Pool(*a), kSeed + total);
  EXPECT_EQ(Pool(*b), kSeed + total);
  // Every contribution is positive, so each one saw a pool no other one saw, and the last one
  // saw all of them.
  std::vector<std::int64_t> all;
  for (const auto& list : answers) all.insert(all.end(), list.begin(), list.end());
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kContributions));
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "two requests saw one pool";
  EXPECT_EQ(all.back(), kSeed + total);
}

TEST_P(JackpotLoadTest, ServerKilledMidLoadLosesNoAnsweredContribution) {
  auto a = StartServer({"--no-rate-limits"});
  auto b = StartServer({"--no-rate-limits"});
  ServerProcess* servers[] = {a.get(), b.get()};

  std::atomic<int> claimed{0};
  std::atomic<int> answered{0};
  std::atomic<std::int64_t> sent_sum{0};
  std::atomic<std::int64_t> answered_sum{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      auto client = servers[c % 2]->Client();
      for (std::int64_t add : Contributions(c, kKillRunContributions)) {
        if (claimed.fetch_add(1) >= kKillRunContributions) return;
        sent_sum += add;
        if (Contribute(*client, add) < 0) return;  // its server is gone
        answered_sum += add;
        if (answered.fetch_add(1) + 1 == kKillAfterAnswers) answered.notify_all();
      }
    });
  }
  for (int seen = answered.load(); seen < kKillAfterAnswers; seen = answered.load()) {
    answered.wait(seen);
  }
  a->Kill();
  for (auto& t : clients) t.join();

  const std::int64_t pool = Pool(*b);
  EXPECT_GE(pool, kSeed + answered_sum.load()) << "an answered contribution was lost";
  EXPECT_LE(pool, kSeed + sent_sum.load()) << "a contribution was counted twice";
  EXPECT_LT(answered_sum.load(), sent_sum.load()) << "the kill interrupted nothing";
  // A server started afterwards finds the same pool.
  b->Terminate();
  auto c = StartServer({"--no-rate-limits"});
  EXPECT_EQ(Pool(*c), pool);
}

}  // namespace
}  // namespace server_test
