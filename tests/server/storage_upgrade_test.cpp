// A database written by the server before it kept limits and encoded its own avatars: the
// upgrade keeps every record and pool, counts what is stored against the quotas, and encodes
// each old avatar afresh when it is first read (one that an upload would now be refused for,
// like the scan bomb, is deleted instead of being served).

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <variant>

#include "avatar_picture.h"
#include "game_client.h"
#include "sqlite_storage.h"

namespace server_test {
namespace {

// The schema of the first version, as that server created it.
constexpr const char* kOldSchema = R"sql(
CREATE TABLE players (id INTEGER PRIMARY KEY, game TEXT NOT NULL, device TEXT NOT NULL, name TEXT NOT NULL,
  exp INTEGER NOT NULL, level INTEGER NOT NULL, credit TEXT NOT NULL, avatar TEXT NOT NULL, UNIQUE (game, device));
CREATE INDEX players_by_rank ON players (game, exp DESC, level DESC, id);
CREATE TABLE avatars (game TEXT NOT NULL, device TEXT NOT NULL, jpeg BLOB NOT NULL, PRIMARY KEY (game, device));
CREATE TABLE jackpots (game TEXT PRIMARY KEY, pool INTEGER NOT NULL);
)sql";
constexpr const char* kOldPgSchema = R"sql(
CREATE TABLE players (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, game TEXT NOT NULL, device TEXT NOT NULL,
  name TEXT NOT NULL, exp BIGINT NOT NULL, level INTEGER NOT NULL, credit TEXT NOT NULL, avatar TEXT NOT NULL,
  UNIQUE (game, device));
CREATE INDEX players_by_rank ON players (game, exp DESC, level DESC, id);
CREATE TABLE avatars (game TEXT NOT NULL, device TEXT NOT NULL, jpeg BYTEA NOT NULL, PRIMARY KEY (game, device));
CREATE TABLE jackpots (game TEXT PRIMARY KEY, pool BIGINT NOT NULL);
)sql";

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// Runs `sql` on the test's database, as the old server left it.
void RunSql(Backend backend, const std::string& url, const std::string& sql) {
  if (backend == Backend::kSqlite) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(url.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    return;
  }
  PGconn* conn = PQconnectdb(url.c_str());
  ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
  PGresult* result = PQexec(conn, sql.c_str());
  EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQresultErrorMessage(result);
  PQclear(result);
  PQfinish(conn);
}

using StorageUpgradeTest = BackendTest;
SLOTS_INSTANTIATE_BACKENDS(StorageUpgradeTest);

TEST_P(StorageUpgradeTest, OldRecordsAndPoolsStayAndOldAvatarsAreEncodedAfreshOrDeleted) {
  const bool pg = GetParam() == Backend::kPostgres;
  const std::string trailer(25'000, 'T');
  const struct {
    const char* device;
    std::string jpeg;
  } avatars[] = {{"plain", MakeJpeg(170, 128) + trailer},
                 {"progressive", MakeJpeg(1024, 768, 75, true)},
                 {"bomb", MakeScanBomb()}};
  std::string sql = pg ? kOldPgSchema : kOldSchema;
  sql += "INSERT INTO players (game, device, name, exp, level, credit, avatar) VALUES "
         "('Game', 'p1', 'One', 300, 3, '5', 'plain'), ('Game', 'p2', 'Two', 200, 2, '5', '-1');"
         "INSERT INTO jackpots (game, pool) VALUES ('Game', 12345);";
  for (const auto& a : avatars) {
    sql += std::string("INSERT INTO avatars (game, device, jpeg) VALUES ('Game', '") + a.device + "', " +
           (pg ? "decode('" + Hex(a.jpeg) + "', 'hex')" : "X'" + Hex(a.jpeg) + "'") + ");";
  }
  RunSql(GetParam(), database_->Url(), sql);

  for (int start = 0; start < 2; ++start) {  // the upgrade runs once; a second start finds it done
    SCOPED_TRACE("start " + std::to_string(start));
    auto server = StartServer({"--no-rate-limits", "--max-players-per-game", "3"});
    auto client = server->Client();
    if (start == 0) {
      EXPECT_EQ(Jackpot(*client, "Game", "0", false), "12345");
      // Two players were there: the quota counts them.
      EXPECT_EQ(Update(*client, "Game", Player{.device = "p3"}), "Done");
      const auto fourth = PostForm(*client, "/SLOTs/PHP/Control.php", RecordFields("update", "Game", Player{.device = "p4"}));
      EXPECT_EQ(fourth->status, 403);
    }
    const auto ranking = GetRank(*client, "Game", Player{.device = "p1", .name = "One", .exp = "300", .level = "3",
                                                            .credit = "5", .avatar = "-1"});
    ASSERT_EQ(ranking["Items"].size(), 3u);
    EXPECT_EQ(ranking["Items"][0]["Name"], "One");

    for (const char* device : {"plain", "progressive"}) {
      SCOPED_TRACE(device);
      const std::string path = std::string("/SLOTs/PHP/avatars/Game/") + device + ".jpg";
      const auto first = client->Get(path);
      ASSERT_EQ(first->status, 200);
      const auto layout = server::ReadJpegLayout(first->body);
      ASSERT_TRUE(std::holds_alternative<server::JpegLayout>(layout));
      EXPECT_FALSE(std::get<server::JpegLayout>(layout).progressive);
      EXPECT_EQ(std::get<server::JpegLayout>(layout).end, first->body.size()) << "nothing after its end";
      EXPECT_EQ(JpegSize(first->body), (std::pair{170, 128}));
      EXPECT_EQ(client->Get(path)->body, first->body) << "encoded once, then served as stored";
    }
    EXPECT_EQ(client->Get("/SLOTs/PHP/avatars/Game/bomb.jpg")->status, 404);
  }
}

TEST(WriteLock, TheJackpotsWriterGoesBeforeWritersThatCameFirst) {
  for (int round = 0; round < 50; ++round) {
    server::WriteLock lock;
    lock.Lock(false);  // a record being written
    std::vector<std::string> order;
    std::mutex order_mutex;
    std::vector<std::thread> writers;
    const auto start = [&](bool urgent, std::string name) {
      writers.emplace_back([&, urgent, name] {
        lock.Lock(urgent);
        {
          std::lock_guard hold(order_mutex);
          order.push_back(name);
        }
        lock.Unlock();
      });
    };
    // Three writers of records and avatars come first, then the jackpot's.
    for (int i = 0; i < 3; ++i) {
      start(false, "record");
      while (lock.Waiting() < i + 1) std::this_thread::yield();
    }
    start(true, "jackpot");
    while (lock.Waiting() < 4) std::this_thread::yield();
    lock.Unlock();
    for (auto& t : writers) t.join();
    ASSERT_EQ(order.size(), 4u);
    ASSERT_EQ(order[0], "jackpot") << "round " << round;
  }
}

TEST(WriteLock, AJackpotWriterThatKeepsComingBackLetsAWaitingWriterTakeItsTurn) {
  server::WriteLock lock;
  lock.Lock(true);  // a jackpot commit
  std::atomic<bool> recorded{false};
  std::thread record([&] {
    lock.Lock(false);
    recorded = true;
    lock.Unlock();
  });
  while (lock.Waiting() < 1) std::this_thread::yield();
  lock.Unlock();
  // The jackpot's writer commits group after group at once; the record goes after the first.
  int commits = 0;
  while (!recorded && commits < 10000) {
    lock.Lock(true);
    ++commits;
    lock.Unlock();
  }
  record.join();
  EXPECT_LE(commits, 1);
}

}  // namespace
}  // namespace server_test
