// Housekeeping forgets the limits' state that no longer matters, once a minute and a chunk of
// rows a transaction, on each back-end alike: a full rate bucket, a contribution outside the
// claim window, a claim outside the claim interval; everything that still matters stays.

#include "housekeeping.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <string>
#include <tuple>
#include <vector>

#include "game_client.h"
#include "storage.h"

namespace server_test {
namespace {

using server::Pruned;
using server::PruneSchedule;

constexpr std::int64_t kSecond = 1'000'000;

TEST(PruneScheduleTest, RunsEachStepOnceAMinuteChunkByChunkWithItsOwnCutoff) {
  server::ClaimRules rules;
  rules.window = std::chrono::minutes(10);
  rules.interval = std::chrono::minutes(60);
  PruneSchedule schedule(rules);
  std::vector<std::tuple<Pruned, std::int64_t, int>> calls;
  int full_chunks_left = 0;  // of the rate buckets, before a short one
  const auto record = [&](Pruned what, std::int64_t before_us, int limit) {
    calls.emplace_back(what, before_us, limit);
    if (what == Pruned::kFullRateBuckets && full_chunks_left > 0) {
      --full_chunks_left;
      return limit;
    }
    return 3;
  };
  const std::int64_t t0 = 2'000'000'000 * kSecond;
  full_chunks_left = 2;
  schedule.RunIfDue(t0, record);
  const int chunk = PruneSchedule::kChunk;
  EXPECT_EQ(calls, (std::vector<std::tuple<Pruned, std::int64_t, int>>{
                       {Pruned::kFullRateBuckets, t0, chunk},
                       {Pruned::kFullRateBuckets, t0, chunk},
                       {Pruned::kFullRateBuckets, t0, chunk},  // the third deleted fewer: the step is done
                       {Pruned::kOldContributions, t0 - 600 * kSecond, chunk},
                       {Pruned::kOldClaims, t0 - 3600 * kSecond, chunk},
                   }));
  calls.clear();
  schedule.RunIfDue(t0 + 59 * kSecond, record);
  EXPECT_TRUE(calls.empty()) << "not yet a minute";
  schedule.RunIfDue(t0 + 60 * kSecond, record);
  EXPECT_EQ(calls.size(), 3u) << "a minute later";
  calls.clear();
  schedule.RunIfDue(t0, record);
  EXPECT_EQ(calls.size(), 3u) << "the clock went back: the schedule starts again from there";
}

// The rows of `table` in the database at `url`.
std::int64_t CountRows(const std::string& url, const std::string& table) {
  const std::string sql = "SELECT COUNT(*) FROM " + table;
  if (server::IsPostgresUrl(url)) {
    PGconn* db = PQconnectdb(url.c_str());
    PGresult* result = PQexec(db, sql.c_str());
    const std::int64_t count = PQresultStatus(result) == PGRES_TUPLES_OK ? std::stoll(PQgetvalue(result, 0, 0)) : -1;
    PQclear(result);
    PQfinish(db);
    return count;
  }
  sqlite3* db = nullptr;
  sqlite3_open(url.c_str(), &db);
  sqlite3_stmt* stmt = nullptr;
  std::int64_t count = -1;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
    count = sqlite3_column_int64(stmt, 0);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return count;
}

using HousekeepingTest = BackendTest;
SLOTS_INSTANTIATE_BACKENDS(HousekeepingTest);

TEST_P(HousekeepingTest, ForgetsTheLimitsStateThatNoLongerMattersAndKeepsTheRest) {
  server::StoragePolicy policy;
  policy.min_free_disk_bytes = 0;
  policy.claims.window = std::chrono::minutes(10);
  policy.claims.interval = std::chrono::minutes(60);
  const auto storage = server::OpenStorage(database_->Url(), policy);
  const std::int64_t t0 = server::WallClockMicros();
  const std::int64_t later = t0 + 11 * 60 * kSecond;  // past the claim window, within the interval

  // A bucket full again after a second, and one that takes far longer to refill.
  const server::RateCharge quick{"quick", server::RateRule{1, 2}};
  const server::RateCharge slow{"slow", server::RateRule{0.0001, 2}};
  ASSERT_FALSE(storage->Charge(std::vector{quick, slow}, t0));
  // a contributes and claims at t0; b contributes just before `later`.
  const auto jackpot = [&](const std::string& client, bool win, std::int64_t at) {
    const server::JackpotRequest request{"Game", win ? 0 : 10, win, client, {}};
    const auto answers = storage->ApplyJackpot(std::span(&request, 1), 1000, at);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_FALSE(answers[0].refusal) << answers[0].refusal->reason;
  };
  jackpot("a", false, t0);
  jackpot("a", true, t0);
  jackpot("b", false, later - kSecond);
  ASSERT_EQ(CountRows(database_->Url(), "rate_buckets"), 2);
  ASSERT_EQ(CountRows(database_->Url(), "jackpot_contributions"), 2);
  ASSERT_EQ(CountRows(database_->Url(), "jackpot_claims"), 1);

  storage->Housekeep(later);
  EXPECT_EQ(CountRows(database_->Url(), "rate_buckets"), 1) << "the full bucket is forgotten, the other kept";
  EXPECT_EQ(CountRows(database_->Url(), "jackpot_contributions"), 1) << "a's is outside the window, b's inside";
  EXPECT_EQ(CountRows(database_->Url(), "jackpot_claims"), 1) << "the claim is within the interval";
  // The refill is still owed: the slow bucket holds one token, not two.
  ASSERT_FALSE(storage->Charge(std::vector{slow}, later));
  ASSERT_TRUE(storage->Charge(std::vector{slow}, later)) << "the kept bucket still counts";

  storage->Housekeep(later + 60 * 60 * kSecond);
  EXPECT_EQ(CountRows(database_->Url(), "jackpot_claims"), 0) << "past the interval";
}

}  // namespace
}  // namespace server_test
