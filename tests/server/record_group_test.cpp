// A group of ranking posts saved in one transaction on each back-end: every post is settled in
// order, seeing the ones before it, and a refused one changes nothing while the others of its
// group are kept. And the top ten a server keeps between reads follow every change of them, also
// one made through another server on the same database.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "game_client.h"
#include "storage.h"

namespace server_test {
namespace {

using RecordGroupTest = BackendTest;
SLOTS_INSTANTIATE_BACKENDS(RecordGroupTest);

server::RecordWrite Post(const std::string& game, const std::string& device, std::int64_t exp,
                         std::vector<server::RateCharge> charges = {}) {
  server::RecordWrite write;
  write.record = {game, device, "P" + device, exp, 1, "6000000", "-1"};
  write.charges = std::move(charges);
  return write;
}

TEST_P(RecordGroupTest, EachPostOfAGroupIsSettledInOrderAndARefusedOneChangesNothing) {
  server::StoragePolicy policy;
  policy.quotas.games_per_device = 1;
  policy.quotas.games = 1;
  policy.min_free_disk_bytes = 0;
  const auto storage = server::OpenStorage(database_->Url(), policy);
  const server::RateCharge one_token{"records/a/127.0.0.1", server::RateRule{0.001, 1}};
  const std::vector<server::RecordWrite> group = {
      Post("Game", "a", 10, {one_token}),  // takes the bucket's only token
      Post("Game", "b", 20, {one_token}),  // finds none: 429
      Post("Game2", "a", 30),              // a second game for device a: over its quota, 403
      Post("Game2", "z", 35),              // a second game: over the games quota, 403
      Post("Game", "c", 40),
      Post("Game", "a", 50),  // replaces the record saved at the start of the group
  };
  const auto outcomes = storage->SavePlayers(group, server::WallClockMicros());
  ASSERT_EQ(outcomes.size(), group.size());
  EXPECT_FALSE(outcomes[0]);
  ASSERT_TRUE(outcomes[1]);
  EXPECT_EQ(outcomes[1]->status, 429);
  EXPECT_GE(outcomes[1]->retry_after_s, 1);
  ASSERT_TRUE(outcomes[2]);
  EXPECT_EQ(outcomes[2]->status, 403);
  ASSERT_TRUE(outcomes[3]);
  EXPECT_EQ(outcomes[3]->status, 403);
  EXPECT_FALSE(outcomes[4]);
  EXPECT_FALSE(outcomes[5]);

  std::vector<std::pair<std::string, std::int64_t>> ranked;
  for (const auto& row : storage->Ranking("Game", "nobody", 10)) ranked.emplace_back(row.player.device, row.player.exp);
  EXPECT_EQ(ranked, (std::vector<std::pair<std::string, std::int64_t>>{{"a", 50}, {"c", 40}}));
  EXPECT_TRUE(storage->Ranking("Game2", "a", 10).empty());
  // The refused registration of the second game was undone: it is still refused.
  const auto later = storage->SavePlayer(Post("Game2", "d", 1).record, {}, server::WallClockMicros());
  ASSERT_TRUE(later);
  EXPECT_EQ(later->status, 403);
  // The refused post took no token (there was none) and the first one's stays taken.
  EXPECT_EQ(storage->SavePlayer(Post("Game", "b", 20).record, std::vector{one_token}, server::WallClockMicros())->status,
            429);
}

// The top ten as a getrank through `client` answers them: device and name of each.
std::vector<std::pair<std::string, std::string>> TopTen(httplib::Client& client) {
  const nlohmann::json reply = GetRank(client, "Game", Player{"reader", "READER", "0"});
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& item : reply["Items"]) {
    if (std::stoi(item["Rank"].get<std::string>()) <= 10) rows.emplace_back(item["User"], item["Name"]);
  }
  return rows;
}

TEST_P(RecordGroupTest, TheKeptTopTenFollowEveryChangeOfThemMadeThroughEitherServer) {
  auto reader = StartServer({"--no-rate-limits"});
  auto writer = StartServer({"--no-rate-limits"});
  auto reads = reader->Client();
  auto writes = writer->Client();
  // Twelve players, p1 to p12 with 100 to 1200 experience, registered in that order.
  std::map<std::string, std::tuple<std::int64_t, std::string, int>> players;
  const auto post = [&](const std::string& device, std::int64_t exp, const std::string& name) {
    const int registered = players.count(device) ? std::get<2>(players[device]) : static_cast<int>(players.size());
    players[device] = {exp, name, registered};
    Update(*writes, "Game", Player{device, name, std::to_string(exp)});
  };
  const auto expected = [&] {
    std::vector<std::tuple<std::int64_t, int, std::string, std::string>> order;
    for (const auto& [device, p] : players) order.emplace_back(-std::get<0>(p), std::get<2>(p), device, std::get<1>(p));
    order.emplace_back(0, 1000, "reader", "READER");
    std::sort(order.begin(), order.end());
    std::vector<std::pair<std::string, std::string>> rows;
    for (std::size_t i = 0; i < order.size() && i < 10; ++i) rows.emplace_back(std::get<2>(order[i]), std::get<3>(order[i]));
    return rows;
  };
  for (int i = 1; i <= 12; ++i) post("p" + std::to_string(i), 100 * i, "P");
  ASSERT_EQ(TopTen(*reads), expected());  // the reader now keeps them

  const struct {
    const char* what;
    std::string device;
    std::int64_t exp;
    std::string name;
  } changes[] = {
      {"a player enters the top ten", "p1", 5000, "P"},
      {"a player leaves them", "p12", 0, "P"},
      {"one of them is renamed", "p10", 1000, "RENAMED"},
      {"one moves within them", "p5", 1050, "P"},
      {"a change below them", "p2", 150, "P"},
      {"a new player enters them", "p13", 9000, "NEW"},
  };
  for (const auto& change : changes) {
    post(change.device, change.exp, change.name);
    EXPECT_EQ(TopTen(*reads), expected()) << change.what;
  }
}

}  // namespace
}  // namespace server_test
