// The rank a getrank answers, against the rank worked out by sorting every player: with
// experience on both sides of the bounds of the ranges the server counts players by, ties, the
// largest experience, records that move between ranges, and a database of an older server that
// has players but no counts yet.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "game_client.h"

namespace server_test {
namespace {

using RankingTest = BackendTest;
SLOTS_INSTANTIATE_BACKENDS(RankingTest);

struct Entry {
  std::string device;
  std::int64_t exp;
  int level;
  int registered;  // order of first registration
};

// Every player's rank, as the ranking orders them.
std::vector<std::pair<std::string, int>> ExpectedRanks(std::vector<Entry> entries) {
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return std::tuple(-a.exp, -a.level, a.registered) < std::tuple(-b.exp, -b.level, b.registered);
  });
  std::vector<std::pair<std::string, int>> ranks;
  for (std::size_t i = 0; i < entries.size(); ++i) ranks.emplace_back(entries[i].device, static_cast<int>(i + 1));
  return ranks;
}

Player AsPlayer(const Entry& e) {
  return Player{.device = e.device, .exp = std::to_string(e.exp), .level = std::to_string(e.level)};
}

// Asks the ranking as each player and compares the rank it answers with `entries` sorted.
void ExpectRanks(httplib::Client& client, const std::vector<Entry>& entries) {
  for (const auto& [device, rank] : ExpectedRanks(entries)) {
    const auto& entry = *std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.device == device; });
    const nlohmann::json reply = GetRank(client, "Game", AsPlayer(entry));
    std::string answered;
    for (const auto& row : reply.at("Items")) {
      if (row.at("User") == device) answered = row.at("Rank").get<std::string>();
    }
    EXPECT_EQ(answered, std::to_string(rank)) << device << " with " << entry.exp << " experience, level " << entry.level;
  }
}

std::vector<Entry> AcrossTheRanges() {
  const std::vector<std::pair<std::int64_t, int>> values = {
      {0, 1}, {5, 1}, {9, 2}, {10, 1}, {11, 1}, {99, 3}, {100, 1}, {105, 1}, {109, 1}, {110, 1},
      {999, 1}, {1000, 1}, {1099, 4}, {1100, 1}, {45000, 2}, {45000, 3}, {45000, 2}, {1000000, 1},
      {9199999999999999999, 1}, {9200000000000000000, 1}, {9223372036854775807, 1}, {123456789, 7},
      {123456789, 7}, {5, 1}, {0, 2}};
  std::vector<Entry> entries;
  for (const auto& [exp, level] : values) {
    const int n = static_cast<int>(entries.size());
    entries.push_back(Entry{"p" + std::to_string(n), exp, level, n});
  }
  return entries;
}

void Register(httplib::Client& client, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) ASSERT_EQ(Update(client, "Game", AsPlayer(e)), "Done");
}

TEST_P(RankingTest, EveryPlayersRankMatchesTheSortedOrderAcrossRangesAndAfterMoves) {
  auto server = StartServer();
  auto client = server->Client();
  std::vector<Entry> entries = AcrossTheRanges();
  Register(*client, entries);
  ExpectRanks(*client, entries);

  // Records that move up, down and within a range, then are asked again.
  const std::vector<std::pair<int, std::int64_t>> moves = {{1, 1100}, {17, 9}, {9, 109}, {20, 0}, {14, 45001}, {0, 99}};
  for (const auto& [index, exp] : moves) {
    entries[static_cast<std::size_t>(index)].exp = exp;
    ASSERT_EQ(Update(*client, "Game", AsPlayer(entries[static_cast<std::size_t>(index)])), "Done");
  }
  ExpectRanks(*client, entries);
}

// What a database of a server from before the counts holds: the players without the counts.
void ForgetTheCounts(Backend backend, const std::string& url) {
  const std::string sql = "DROP TRIGGER IF EXISTS players_counted_in; DROP TRIGGER IF EXISTS players_counted_out; "
                          "DROP TRIGGER IF EXISTS players_counted_again; DROP TABLE rank_counts;";
  if (backend == Backend::kSqlite) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(url.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  } else {
    const CommandResult drop = RunCommand({"psql", "-q", "-v", "ON_ERROR_STOP=1", url, "-c",
                                           "DROP TRIGGER players_counted ON players; DROP TABLE rank_counts;"});
    ASSERT_EQ(drop.exit_code, 0) << drop.output;
  }
}

TEST_P(RankingTest, ADatabaseWithPlayersButNoCountsIsCountedWhenTheServerStarts) {
  const std::vector<Entry> entries = AcrossTheRanges();
  {
    auto server = StartServer();
    Register(*server->Client(), entries);
  }
  ForgetTheCounts(GetParam(), database_->Url());
  auto server = StartServer();
  ExpectRanks(*server->Client(), entries);
}

// The ranking posts a server has made durable so far, from its metrics.
long CommittedPosts(httplib::Client& client) {
  const auto res = client.Get("/metrics");
  EXPECT_TRUE(res && res->status == 200);
  const std::string key = "slots_record_commit_posts_sum ";
  const std::size_t at = res ? res->body.find(key) : std::string::npos;
  return at == std::string::npos ? -1 : std::stol(res->body.substr(at + key.size()));
}

TEST_P(RankingTest, AGetrankOfTheStoredRecordIsAReadAndOneThatChangesItIsSavedFirst) {
  // Two ranking writes a device, and no more for an hour.
  auto server = StartServer({"--records-rate-per-device", "1/h,2"});
  auto client = server->Client();
  Player player{.device = "me", .name = "FIRST", .exp = "500"};
  ASSERT_EQ(Update(*client, "Game", player), "Done");
  const long saved = CommittedPosts(*client);
  ASSERT_EQ(saved, 1);
  const auto own_row = [&](const nlohmann::json& reply) -> nlohmann::json {
    for (const auto& row : reply.at("Items")) {
      if (row.at("User") == "me") return row;
    }
    return nullptr;
  };

  // The record as stored: answered from the read, with nothing saved and no write charged.
  for (int i = 0; i < 5; ++i) {
    const nlohmann::json row = own_row(GetRank(*client, "Game", player));
    ASSERT_FALSE(row.is_null());
    EXPECT_EQ(row.at("Name"), "FIRST");
    EXPECT_EQ(row.at("Rank"), "1");
  }
  EXPECT_EQ(CommittedPosts(*client), saved) << "a getrank of the stored record writes nothing";

  // Each value that differs is saved before the ranking is read: the reply shows it.
  player.name = "SECOND";
  EXPECT_EQ(own_row(GetRank(*client, "Game", player)).at("Name"), "SECOND");
  EXPECT_EQ(CommittedPosts(*client), saved + 1);
  // The device's second write was its last: a change now is refused, and stores nothing...
  player.credit = "1";
  const auto refused = PostForm(*client, "/SLOTs/PHP/Control.php", RecordFields("getrank", "Game", player));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 429);
  // ...while the stored record is still read.
  player.credit = "6000000";
  EXPECT_EQ(own_row(GetRank(*client, "Game", player)).at("Name"), "SECOND");
  for (const auto& change : {Player{.device = "me", .name = "SECOND", .exp = "501"},
                             Player{.device = "me", .name = "SECOND", .exp = "500", .level = "2"},
                             Player{.device = "me", .name = "SECOND", .exp = "500", .avatar = "3"}}) {
    const auto res = PostForm(*client, "/SLOTs/PHP/Control.php", RecordFields("getrank", "Game", change));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 429) << "a change of any value is a write: " << res->body;
  }
  // A player with no record yet is registered by its getrank (another device: its own rate).
  const long before_newcomer = CommittedPosts(*client);  // (refused posts went through commits too)
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(own_row(GetRank(*client, "Game", Player{.device = "newcomer"})).is_null());
  EXPECT_EQ(CommittedPosts(*client), before_newcomer + 1) << "the newcomer's first getrank saved it, the second read it";
}

}  // namespace
}  // namespace server_test
