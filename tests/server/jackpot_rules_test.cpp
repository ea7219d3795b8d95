// The jackpot rules are settled in two places: by the server itself on SQLite (jackpot_batch.h)
// and by one statement on PostgreSQL (slots_apply_jackpot). Both are given the same random groups
// of requests (contributions and claims of a few addresses to a few pools, new games past the
// games quota, tight rates, time moving on) and must answer each request alike and keep the same
// pools.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "storage.h"
#include "support.h"

namespace server_test {
namespace {

TEST(JackpotRulesTest, PostgreSQLSettlesEveryGroupAsTheServersOwnRulesDo) {
  std::string why_not;
  const auto pg = TestDatabase::Make(Backend::kPostgres, &why_not);
  if (!pg) GTEST_SKIP() << why_not;
  const auto file = TestDatabase::Make(Backend::kSqlite, &why_not);
  ASSERT_TRUE(file) << why_not;
  server::StoragePolicy policy;
  policy.min_free_disk_bytes = 0;
  policy.quotas.games = 3;  // a fourth game is refused
  policy.claims.window = std::chrono::seconds(30);
  policy.claims.interval = std::chrono::seconds(20);
  const auto sqlite = server::OpenStorage(file->Url(), policy);
  const auto postgres = server::OpenStorage(pg->Url(), policy);

  std::mt19937 random(20240);
  const std::vector<std::string> games = {"G1", "G2", "G3", "G4"};
  const std::vector<std::string> clients = {"10.0.0.1", "10.0.0.2", "10.0.0.3"};
  const server::RateRule rate{0.5, 4};
  constexpr std::int64_t kSeed = 1000;
  std::int64_t now = 1'700'000'000'000'000;
  int refused = 0, paid = 0;
  for (int group = 0; group < 60; ++group) {
    std::vector<server::JackpotRequest> requests;
    const int size = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < size; ++i) {
      server::JackpotRequest r;
      r.game = games[random() % (group < 10 ? 2 : games.size())];
      r.client = clients[random() % clients.size()];
      r.win = random() % 4 == 0;
      r.add = r.win && random() % 2 ? 0 : static_cast<std::int64_t>(random() % 3 == 0 ? 0 : random() % 500);
      if (random() % 3 != 0) r.rate = {"jackpot/a/" + r.client, rate};
      requests.push_back(r);
    }
    const auto expected = sqlite->ApplyJackpot(requests, kSeed, now);
    const auto answered = postgres->ApplyJackpot(requests, kSeed, now);
    ASSERT_EQ(answered.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const std::string where = "group " + std::to_string(group) + ", request " + std::to_string(i) + " (" +
                                requests[i].game + " from " + requests[i].client + ", add " +
                                std::to_string(requests[i].add) + (requests[i].win ? ", claim)" : ")");
      ASSERT_EQ(answered[i].refusal.has_value(), expected[i].refusal.has_value()) << where;
      if (expected[i].refusal) {
        ++refused;
        EXPECT_EQ(answered[i].refusal->status, expected[i].refusal->status) << where;
        EXPECT_EQ(answered[i].refusal->reason, expected[i].refusal->reason) << where;
        EXPECT_EQ(answered[i].refusal->retry_after_s, expected[i].refusal->retry_after_s) << where;
        EXPECT_EQ(server::RefusalCounter(*answered[i].refusal), server::RefusalCounter(*expected[i].refusal)) << where;
      } else {
        paid += requests[i].win ? 1 : 0;
        EXPECT_EQ(answered[i].amount, expected[i].amount) << where;
      }
    }
    for (const std::string& game : games) {
      EXPECT_EQ(postgres->JackpotAmount(game, kSeed), sqlite->JackpotAmount(game, kSeed)) << game << " after group " << group;
    }
    now += static_cast<std::int64_t>(random() % 4'000'000);  // up to 4 s between groups
  }
  // The groups met every rule (the numbers only show that the random groups reached them).
  EXPECT_GT(refused, 20);
  EXPECT_GT(paid, 5);
}

}  // namespace
}  // namespace server_test
