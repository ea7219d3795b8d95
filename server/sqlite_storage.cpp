#include "sqlite_storage.h"

#include <sqlite3.h>

#include <map>
#include <type_traits>
#include <utility>

#include "jackpot_pool.h"
#include "rank_buckets.h"

namespace server {
namespace {

constexpr int kBusyTimeoutMs = 10'000;
// Database sessions per server; requests beyond that wait their turn.
constexpr std::size_t kMaxConnections = 32;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players (
  id INTEGER PRIMARY KEY,  -- grows with each first registration; breaks ranking ties
  game TEXT NOT NULL,
  device TEXT NOT NULL,
  name TEXT NOT NULL,
  exp INTEGER NOT NULL,
  level INTEGER NOT NULL,
  credit TEXT NOT NULL,
  avatar TEXT NOT NULL,
  UNIQUE (game, device)
);
CREATE INDEX IF NOT EXISTS players_by_rank ON players (game, exp DESC, level DESC, id);
CREATE TABLE IF NOT EXISTS avatars (
  game TEXT NOT NULL,
  device TEXT NOT NULL,
  jpeg BLOB NOT NULL,
  PRIMARY KEY (game, device)
);
CREATE TABLE IF NOT EXISTS jackpots (
  game TEXT PRIMARY KEY,
  pool INTEGER NOT NULL
);
)sql";

// The counts of players by game and range of experience that a rank is summed from
// (rank_buckets.h), kept by triggers in the transaction of every change of a record. (A trigger's
// INSERT OR IGNORE would take the conflict rule of the record's upsert, so a missing count row is
// added only where none exists.)
constexpr const char* kRankCountsSchema = R"sql(
CREATE TABLE IF NOT EXISTS rank_bounds (
  bucket INTEGER PRIMARY KEY,
  lower INTEGER NOT NULL UNIQUE,
  upper INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS rank_counts (
  game TEXT NOT NULL,
  bucket INTEGER NOT NULL,
  players INTEGER NOT NULL,
  PRIMARY KEY (game, bucket)
) WITHOUT ROWID;
CREATE TRIGGER IF NOT EXISTS players_counted_in AFTER INSERT ON players BEGIN
  INSERT INTO rank_counts (game, bucket, players)
    SELECT NEW.game, r.bucket, 0 FROM (SELECT bucket FROM rank_bounds WHERE lower <= NEW.exp ORDER BY lower DESC LIMIT 1) AS r
    WHERE NOT EXISTS (SELECT 1 FROM rank_counts WHERE game = NEW.game AND bucket = r.bucket);
  UPDATE rank_counts SET players = players + 1 WHERE game = NEW.game
    AND bucket = (SELECT bucket FROM rank_bounds WHERE lower <= NEW.exp ORDER BY lower DESC LIMIT 1);
END;
CREATE TRIGGER IF NOT EXISTS players_counted_out AFTER DELETE ON players BEGIN
  UPDATE rank_counts SET players = players - 1 WHERE game = OLD.game
    AND bucket = (SELECT bucket FROM rank_bounds WHERE lower <= OLD.exp ORDER BY lower DESC LIMIT 1);
END;
CREATE TRIGGER IF NOT EXISTS players_counted_again AFTER UPDATE OF game, exp ON players
  WHEN OLD.exp <> NEW.exp OR OLD.game <> NEW.game BEGIN
  UPDATE rank_counts SET players = players - 1 WHERE game = OLD.game
    AND bucket = (SELECT bucket FROM rank_bounds WHERE lower <= OLD.exp ORDER BY lower DESC LIMIT 1);
  INSERT INTO rank_counts (game, bucket, players)
    SELECT NEW.game, r.bucket, 0 FROM (SELECT bucket FROM rank_bounds WHERE lower <= NEW.exp ORDER BY lower DESC LIMIT 1) AS r
    WHERE NOT EXISTS (SELECT 1 FROM rank_counts WHERE game = NEW.game AND bucket = r.bucket);
  UPDATE rank_counts SET players = players + 1 WHERE game = NEW.game
    AND bucket = (SELECT bucket FROM rank_bounds WHERE lower <= NEW.exp ORDER BY lower DESC LIMIT 1);
END;
)sql";

// Fills the ranges once, and the counts from the stored players when they are first made (a
// database of an older server has players and no counts).
constexpr const char* kRankCountsFill = R"sql(
INSERT INTO rank_counts (game, bucket, players)
  SELECT game, (SELECT bucket FROM rank_bounds WHERE lower <= p.exp ORDER BY lower DESC LIMIT 1), COUNT(*)
  FROM players AS p WHERE NOT EXISTS (SELECT 1 FROM rank_counts) GROUP BY 1, 2;
)sql";

}  // namespace

// One open database handle with its prepared statements.
class SqliteStorage::Connection {
 public:
  explicit Connection(const std::string& path) {
    const int rc = sqlite3_open_v2(path.c_str(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
      const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      sqlite3_close(db_);
      throw StorageError("cannot open SQLite database " + path + ": " + why);
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    Exec("PRAGMA journal_mode=WAL");
    // A reply promises durability, so every commit reaches the disk.
    Exec("PRAGMA synchronous=FULL");
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }

  void Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      std::string why = error ? error : sqlite3_errmsg(db_);
      sqlite3_free(error);
      throw StorageError("SQLite: " + why);
    }
  }

  // A statement for `sql`, reset and ready for binding; prepared once per connection.
  sqlite3_stmt* Prepare(const char* sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        Fail("prepare");
      }
      it = statements_.emplace(sql, stmt).first;
    }
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return it->second;
  }

  void Bind(sqlite3_stmt* stmt, int index, std::string_view text) {
    Check(sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
  }
  void Bind(sqlite3_stmt* stmt, int index, std::int64_t value) {
    Check(sqlite3_bind_int64(stmt, index, value));
  }
  void BindBlob(sqlite3_stmt* stmt, int index, std::string_view bytes) {
    Check(sqlite3_bind_blob(stmt, index, bytes.data(), static_cast<int>(bytes.size()),
                            SQLITE_TRANSIENT));
  }

  // Steps once: true when a row is ready, false when the statement is done.
  bool Step(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail("step");
  }

  static std::string Text(sqlite3_stmt* stmt, int column) {
    const auto* text = sqlite3_column_text(stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
                : std::string();
  }

  [[noreturn]] void Fail(const char* what) {
    throw StorageError(std::string("SQLite ") + what + ": " + sqlite3_errmsg(db_));
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) Fail("bind");
  }

  sqlite3* db_ = nullptr;
  std::map<const char*, sqlite3_stmt*> statements_;
};

namespace {

// Runs `body` inside BEGIN IMMEDIATE … COMMIT, rolling back when it throws.
template <class Body>
auto WriteTransaction(SqliteStorage::Connection& db, Body&& body) {
  db.Exec("BEGIN IMMEDIATE");
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      db.Exec("COMMIT");
    } else {
      auto result = body();
      db.Exec("COMMIT");
      return result;
    }
  } catch (...) {
    try {
      db.Exec("ROLLBACK");
    } catch (const StorageError&) {
      // Nothing was open any more: the failed statement already ended the transaction.
    }
    throw;
  }
}

// Runs `body` on a pooled connection; a connection that saw a failure is closed, not reused.
template <class Body>
auto WithConnection(ConnectionPool<SqliteStorage::Connection>& pool, Body&& body) {
  auto db = pool.Acquire();
  try {
    return body(*db);
  } catch (...) {
    db.Discard();
    throw;
  }
}

}  // namespace

SqliteStorage::SqliteStorage(std::string path)
    : path_(std::move(path)),
      pool_([this] { return std::make_unique<Connection>(path_); }, kMaxConnections) {
  std::lock_guard lock(write_mutex_);
  WithConnection(pool_, [](Connection& db) { db.Exec(kSchema); });
  WithConnection(pool_, [](Connection& db) {
    WriteTransaction(db, [&db] {
      db.Exec(kRankCountsSchema);
      const std::string bounds = "INSERT OR IGNORE INTO rank_bounds (bucket, lower, upper) VALUES " + RankBucketRows();
      db.Exec(bounds.c_str());
      db.Exec(kRankCountsFill);
    });
  });
}

SqliteStorage::~SqliteStorage() = default;

void SqliteStorage::SavePlayer(const PlayerRecord& r) {
  std::lock_guard lock(write_mutex_);
  WithConnection(pool_, [&](Connection& db) {
    sqlite3_stmt* stmt = db.Prepare(
        "INSERT INTO players (game, device, name, exp, level, credit, avatar) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
        "ON CONFLICT (game, device) DO UPDATE SET name = excluded.name, exp = excluded.exp, "
        "level = excluded.level, credit = excluded.credit, avatar = excluded.avatar");
    db.Bind(stmt, 1, r.game);
    db.Bind(stmt, 2, r.device);
    db.Bind(stmt, 3, r.name);
    db.Bind(stmt, 4, r.exp);
    db.Bind(stmt, 5, std::int64_t{r.level});
    db.Bind(stmt, 6, r.credit);
    db.Bind(stmt, 7, r.avatar);
    db.Step(stmt);
  });
}

std::vector<RankedPlayer> SqliteStorage::Ranking(std::string_view game, std::string_view device,
                                                 int top) {
  return WithConnection(pool_, [&](Connection& db) {
    // The top rows and the asker's own row, in one statement so that both come from one snapshot.
    // The top rows are the first entries of players_by_rank. The asker's rank adds the counts of
    // the ranges of experience above its own (rank_counts) and the players ahead of it in its own
    // range (index-only range counts in players_by_rank): neither reads the other players'
    // records nor grows with the number of players ahead beyond those of one range.
    sqlite3_stmt* stmt = db.Prepare(R"sql(
WITH top AS (
  SELECT id, device, name, exp, level, credit, avatar FROM players WHERE game = ?1
  ORDER BY exp DESC, level DESC, id LIMIT ?2
), me AS MATERIALIZED (
  SELECT p.device, p.name, p.exp, p.level, p.credit, p.avatar,
         1 + (SELECT COALESCE(SUM(c.players), 0) FROM rank_counts AS c WHERE c.game = ?1 AND c.bucket > b.bucket)
           + (SELECT COUNT(*) FROM players WHERE game = ?1 AND exp > p.exp AND exp <= b.upper)
           + (SELECT COUNT(*) FROM players WHERE game = ?1 AND exp = p.exp AND level > p.level)
           + (SELECT COUNT(*) FROM players WHERE game = ?1 AND exp = p.exp AND level = p.level
                                             AND id < p.id) AS place
  FROM players AS p JOIN rank_bounds AS b
    ON b.bucket = (SELECT bucket FROM rank_bounds WHERE lower <= p.exp ORDER BY lower DESC LIMIT 1)
  WHERE p.game = ?1 AND p.device = ?3
)
SELECT device, name, exp, level, credit, avatar,
       ROW_NUMBER() OVER (ORDER BY exp DESC, level DESC, id) AS place FROM top
UNION ALL
SELECT device, name, exp, level, credit, avatar, place FROM me WHERE place > ?2
ORDER BY place
)sql");
    db.Bind(stmt, 1, game);
    db.Bind(stmt, 2, std::int64_t{top});
    db.Bind(stmt, 3, device);
    std::vector<RankedPlayer> rows;
    while (db.Step(stmt)) {
      RankedPlayer row;
      row.player.game = std::string(game);
      row.player.device = Connection::Text(stmt, 0);
      row.player.name = Connection::Text(stmt, 1);
      row.player.exp = sqlite3_column_int64(stmt, 2);
      row.player.level = static_cast<std::int32_t>(sqlite3_column_int64(stmt, 3));
      row.player.credit = Connection::Text(stmt, 4);
      row.player.avatar = Connection::Text(stmt, 5);
      row.rank = sqlite3_column_int64(stmt, 6);
      rows.push_back(std::move(row));
    }
    return rows;
  });
}

void SqliteStorage::SaveAvatar(std::string_view game, std::string_view device,
                               std::string_view jpeg) {
  std::lock_guard lock(write_mutex_);
  WithConnection(pool_, [&](Connection& db) {
    sqlite3_stmt* stmt = db.Prepare(
        "INSERT INTO avatars (game, device, jpeg) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (game, device) DO UPDATE SET jpeg = excluded.jpeg");
    db.Bind(stmt, 1, game);
    db.Bind(stmt, 2, device);
    db.BindBlob(stmt, 3, jpeg);
    db.Step(stmt);
  });
}

std::optional<std::string> SqliteStorage::LoadAvatar(std::string_view game,
                                                     std::string_view device) {
  return WithConnection(pool_, [&](Connection& db) -> std::optional<std::string> {
    sqlite3_stmt* stmt = db.Prepare("SELECT jpeg FROM avatars WHERE game = ?1 AND device = ?2");
    db.Bind(stmt, 1, game);
    db.Bind(stmt, 2, device);
    if (!db.Step(stmt)) return std::nullopt;
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, 0));
    std::string jpeg(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
    sqlite3_reset(stmt);  // ends the read
    return jpeg;
  });
}

std::int64_t SqliteStorage::JackpotAmount(std::string_view game, std::int64_t seed) {
  return WithConnection(pool_, [&](Connection& db) {
    sqlite3_stmt* stmt = db.Prepare("SELECT pool FROM jackpots WHERE game = ?1");
    db.Bind(stmt, 1, game);
    const std::int64_t amount = db.Step(stmt) ? sqlite3_column_int64(stmt, 0) : seed;
    sqlite3_reset(stmt);
    return amount;
  });
}

std::vector<std::int64_t> SqliteStorage::ApplyJackpot(std::span<const JackpotRequest> requests,
                                                      std::int64_t seed) {
  std::lock_guard lock(write_mutex_);
  return WithConnection(pool_, [&](Connection& db) {
    return WriteTransaction(db, [&] {
      // BEGIN IMMEDIATE holds the database's write lock, so read-modify-write is safe across
      // processes; each pool is read once and written once per batch.
      std::map<std::string_view, JackpotPool> pools;
      std::vector<std::int64_t> answers;
      answers.reserve(requests.size());
      for (const JackpotRequest& request : requests) {
        auto it = pools.find(request.game);
        if (it == pools.end()) {
          sqlite3_stmt* read = db.Prepare("SELECT pool FROM jackpots WHERE game = ?1");
          db.Bind(read, 1, request.game);
          const std::int64_t amount = db.Step(read) ? sqlite3_column_int64(read, 0) : seed;
          sqlite3_reset(read);
          it = pools.emplace(request.game, JackpotPool(seed, amount)).first;
        }
        answers.push_back(it->second.Apply(request.add, request.win));
      }
      sqlite3_stmt* write = db.Prepare(
          "INSERT INTO jackpots (game, pool) VALUES (?1, ?2) "
          "ON CONFLICT (game) DO UPDATE SET pool = excluded.pool");
      for (const auto& [game, pool] : pools) {
        sqlite3_reset(write);
        db.Bind(write, 1, game);
        db.Bind(write, 2, pool.Amount());
        db.Step(write);
      }
      return answers;
    });
  });
}

}  // namespace server
