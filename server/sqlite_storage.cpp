#include "sqlite_storage.h"

#include <sqlite3.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <map>
#include <type_traits>
#include <utility>

#include "jackpot_batch.h"
#include "rank_buckets.h"

namespace server {
namespace {

constexpr int kBusyTimeoutMs = 10'000;
// Database sessions per server; requests beyond that wait their turn.
constexpr std::size_t kMaxConnections = 32;

// The tables of the first version; CreateOrUpgrade brings them to the current one.
constexpr const char* kBaseSchema = R"sql(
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

// The version of each game's top rows (top_ten_cache.h), raised by triggers in the transaction of
// every change of a record that could change them: the record is, or was, at or ahead of the
// tenth row ("behind" below: ranked after the tenth row). The ten is the ranking's top rows.
#define SLOTS_BEHIND_TENTH(row) \
  "(" row ".exp < t.exp OR (" row ".exp = t.exp AND (" row ".level < t.level OR (" row ".level = t.level AND " row ".id > t.id))))"
#define SLOTS_TENTH(game) \
  "(SELECT exp, level, id FROM players WHERE game = " game " ORDER BY exp DESC, level DESC, id LIMIT 1 OFFSET 9) AS t"
#define SLOTS_RAISE_TOP_VERSION(game) \
  "INSERT INTO top_versions (game, version) SELECT " game ", 0 " \
  "WHERE NOT EXISTS (SELECT 1 FROM top_versions WHERE game = " game "); " \
  "UPDATE top_versions SET version = version + 1 WHERE game = " game "; "
constexpr const char* kTopVersionsSchema =
    "CREATE TABLE IF NOT EXISTS top_versions (game TEXT PRIMARY KEY, version INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE TRIGGER IF NOT EXISTS players_top_inserted AFTER INSERT ON players "
    "WHEN NOT EXISTS (SELECT 1 FROM " SLOTS_TENTH("NEW.game") " WHERE " SLOTS_BEHIND_TENTH("NEW") ") "
    "BEGIN " SLOTS_RAISE_TOP_VERSION("NEW.game") "END;"
    "CREATE TRIGGER IF NOT EXISTS players_top_updated AFTER UPDATE ON players "
    "WHEN NOT EXISTS (SELECT 1 FROM " SLOTS_TENTH("NEW.game") " WHERE " SLOTS_BEHIND_TENTH("NEW") " AND "
    SLOTS_BEHIND_TENTH("OLD") ") "
    "BEGIN " SLOTS_RAISE_TOP_VERSION("NEW.game") "END;"
    "CREATE TRIGGER IF NOT EXISTS players_top_deleted AFTER DELETE ON players "
    "WHEN NOT EXISTS (SELECT 1 FROM " SLOTS_TENTH("OLD.game") " WHERE " SLOTS_BEHIND_TENTH("OLD") ") "
    "BEGIN " SLOTS_RAISE_TOP_VERSION("OLD.game") "END;";
#undef SLOTS_BEHIND_TENTH
#undef SLOTS_TENTH
#undef SLOTS_RAISE_TOP_VERSION

// Fills the ranges once, and the counts from the stored players when they are first made (a
// database of an older server has players and no counts).
constexpr const char* kRankCountsFill = R"sql(
INSERT INTO rank_counts (game, bucket, players)
  SELECT game, (SELECT bucket FROM rank_bounds WHERE lower <= p.exp ORDER BY lower DESC LIMIT 1), COUNT(*)
  FROM players AS p WHERE NOT EXISTS (SELECT 1 FROM rank_counts) GROUP BY 1, 2;
)sql";

// Version 1: the limits' state, the quotas' counts (filled from what is stored), and the mark of
// the avatars that the server encoded itself (the older ones are encoded afresh when read).
constexpr const char* kVersion1 = R"sql(
ALTER TABLE avatars ADD COLUMN encoded_here INTEGER NOT NULL DEFAULT 0;
CREATE INDEX IF NOT EXISTS players_by_device ON players (device);
CREATE INDEX IF NOT EXISTS avatars_by_device ON avatars (device);
CREATE TABLE IF NOT EXISTS games (
  game TEXT PRIMARY KEY,
  players INTEGER NOT NULL DEFAULT 0,
  avatars INTEGER NOT NULL DEFAULT 0,
  avatar_bytes INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS totals (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  games INTEGER NOT NULL,
  players INTEGER NOT NULL,
  avatars INTEGER NOT NULL,
  avatar_bytes INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS rate_buckets (
  key TEXT PRIMARY KEY,
  tokens REAL NOT NULL,
  at_us INTEGER NOT NULL,
  full_us INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS rate_buckets_by_full ON rate_buckets (full_us);
CREATE TABLE IF NOT EXISTS jackpot_contributions (
  game TEXT NOT NULL,
  client TEXT NOT NULL,
  at_us INTEGER NOT NULL,
  PRIMARY KEY (game, client)
);
CREATE INDEX IF NOT EXISTS jackpot_contributions_by_time ON jackpot_contributions (at_us);
CREATE TABLE IF NOT EXISTS jackpot_claims (
  game TEXT NOT NULL,
  client TEXT NOT NULL,
  at_us INTEGER NOT NULL,
  PRIMARY KEY (game, client)
);
CREATE INDEX IF NOT EXISTS jackpot_claims_by_time ON jackpot_claims (at_us);
INSERT INTO games (game) SELECT game FROM players UNION SELECT game FROM avatars UNION SELECT game FROM jackpots;
UPDATE games SET
  players = (SELECT COUNT(*) FROM players p WHERE p.game = games.game),
  avatars = (SELECT COUNT(*) FROM avatars a WHERE a.game = games.game),
  avatar_bytes = (SELECT COALESCE(SUM(LENGTH(jpeg)), 0) FROM avatars a WHERE a.game = games.game);
INSERT INTO totals (id, games, players, avatars, avatar_bytes)
  SELECT 1, COUNT(*), COALESCE(SUM(players), 0), COALESCE(SUM(avatars), 0), COALESCE(SUM(avatar_bytes), 0) FROM games;
PRAGMA user_version = 1;
)sql";

}  // namespace

// One open database handle with its prepared statements.
class SqliteStorage::Connection {
 public:
  Connection(const std::string& path, WalCheckpointer& checkpointer, WalSyncer& syncer) : syncer_(syncer) {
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
    // A reply promises durability: every commit reaches the disk, synced by the syncer's thread
    // once it is written (a commit then holds the write lock only while it writes).
    Exec("PRAGMA synchronous=NORMAL");
    // The log is copied into the database by the checkpointer's thread, never by a commit.
    checkpointer.Watch(db_);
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
    Check(sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
  }
  void Bind(sqlite3_stmt* stmt, int index, std::int64_t value) { Check(sqlite3_bind_int64(stmt, index, value)); }
  void Bind(sqlite3_stmt* stmt, int index, double value) { Check(sqlite3_bind_double(stmt, index, value)); }
  void BindBlob(sqlite3_stmt* stmt, int index, std::string_view bytes) {
    Check(sqlite3_bind_blob(stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
  }

  // Steps once: true when a row is ready, false when the statement is done.
  bool Step(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail("step");
  }

  // Runs a statement that returns nothing, binding `values` in order; returns the rows changed.
  template <class... Values>
  int Run(const char* sql, const Values&... values) {
    sqlite3_stmt* stmt = Prepare(sql);
    int index = 0;
    (Bind(stmt, ++index, values), ...);
    while (Step(stmt)) {
    }
    return sqlite3_changes(db_);
  }

  // The first column of the first row of a query, if there is a row.
  template <class... Values>
  std::optional<std::int64_t> Number(const char* sql, const Values&... values) {
    sqlite3_stmt* stmt = Prepare(sql);
    int index = 0;
    (Bind(stmt, ++index, values), ...);
    std::optional<std::int64_t> value;
    if (Step(stmt)) value = sqlite3_column_int64(stmt, 0);
    sqlite3_reset(stmt);
    return value;
  }

  static std::string Text(sqlite3_stmt* stmt, int column) {
    const auto* text = sqlite3_column_text(stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
                : std::string();
  }

  WalSyncer& syncer() { return syncer_; }

  [[noreturn]] void Fail(const char* what) {
    throw StorageError(std::string("SQLite ") + what + ": " + sqlite3_errmsg(db_));
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) Fail("bind");
  }

  sqlite3* db_ = nullptr;
  WalSyncer& syncer_;
  std::map<const char*, sqlite3_stmt*> statements_;
};

namespace {

using Connection = SqliteStorage::Connection;

// Holds the write lock of `lock` for a scope of this thread, or rather for its transactions:
// a commit releases it as soon as the transaction is written, so that the next writer's
// statements run while this one's waits for the disk's sync; a further transaction of the scope
// takes it again.
class HoldWriteLock {
 public:
  HoldWriteLock(WriteLock& lock, bool urgent) : lock_(lock), urgent_(urgent), outer_(current_) {
    lock_.Lock(urgent_);
    held_ = true;
    current_ = this;
  }
  ~HoldWriteLock() {
    Release();
    current_ = outer_;
  }
  HoldWriteLock(const HoldWriteLock&) = delete;
  HoldWriteLock& operator=(const HoldWriteLock&) = delete;

  // This thread's transaction is written: its scope's lock (if any) goes to the next writer.
  static void ReleaseCurrent() {
    if (current_) current_->Release();
  }
  // Before a transaction: the lock of this thread's scope, taken again after a commit of it.
  static void RetakeCurrent() {
    if (current_ && !current_->held_) {
      current_->lock_.Lock(current_->urgent_);
      current_->held_ = true;
    }
  }

 private:
  void Release() {
    if (!held_) return;
    held_ = false;
    lock_.Unlock();
  }

  WriteLock& lock_;
  const bool urgent_;
  HoldWriteLock* const outer_;
  bool held_ = false;
  static thread_local HoldWriteLock* current_;
};

thread_local HoldWriteLock* HoldWriteLock::current_ = nullptr;

// Commits the open transaction of `db` and releases this thread's write lock; returns the
// ticket for the commit's sync.
std::uint64_t CommitWritten(Connection& db) {
  db.Exec("COMMIT");
  const std::uint64_t ticket = db.syncer().Written();
  HoldWriteLock::ReleaseCurrent();
  return ticket;
}

// Runs `body` inside BEGIN IMMEDIATE … COMMIT, rolling back when it throws; sets `ticket` for
// the commit's sync, and returns what `body` returns once the transaction is written.
template <class Body>
auto WrittenTransaction(Connection& db, std::uint64_t& ticket, Body&& body) {
  HoldWriteLock::RetakeCurrent();
  db.Exec("BEGIN IMMEDIATE");
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      ticket = CommitWritten(db);
    } else {
      auto result = body();
      ticket = CommitWritten(db);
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

// The same, returning once the transaction is durable.
template <class Body>
auto WriteTransaction(Connection& db, Body&& body) {
  std::uint64_t ticket = 0;
  if constexpr (std::is_void_v<decltype(body())>) {
    WrittenTransaction(db, ticket, std::forward<Body>(body));
    db.syncer().AwaitDurable(ticket);
  } else {
    auto result = WrittenTransaction(db, ticket, std::forward<Body>(body));
    db.syncer().AwaitDurable(ticket);
    return result;
  }
}

// The same for a write that may be refused: a refusal rolls everything back.
template <class Body>
std::optional<Refusal> RefusableTransaction(Connection& db, Body&& body) {
  HoldWriteLock::RetakeCurrent();
  db.Exec("BEGIN IMMEDIATE");
  std::uint64_t ticket = 0;
  try {
    std::optional<Refusal> refusal = body();
    if (refusal) {
      db.Exec("ROLLBACK");
      return refusal;
    }
    ticket = CommitWritten(db);
  } catch (...) {
    try {
      db.Exec("ROLLBACK");
    } catch (const StorageError&) {
      // Nothing was open any more: the failed statement already ended the transaction.
    }
    throw;
  }
  db.syncer().AwaitDurable(ticket);
  return std::nullopt;
}

// Runs `body` on a pooled connection; a connection that saw a failure is closed, not reused.
template <class Body>
auto WithConnection(ConnectionPool<Connection>& pool, Body&& body) {
  auto db = pool.Acquire();
  try {
    return body(*db);
  } catch (...) {
    db.Discard();
    throw;
  }
}


std::optional<BucketState> LoadBucket(Connection& db, const std::string& key) {
  sqlite3_stmt* stmt = db.Prepare("SELECT tokens, at_us FROM rate_buckets WHERE key = ?1");
  db.Bind(stmt, 1, key);
  std::optional<BucketState> state;
  if (db.Step(stmt)) state = BucketState{sqlite3_column_double(stmt, 0), sqlite3_column_int64(stmt, 1)};
  sqlite3_reset(stmt);
  return state;
}

void WriteBucket(Connection& db, const std::string& key, const BucketWrite& write) {
  db.Run("INSERT INTO rate_buckets (key, tokens, at_us, full_us) VALUES (?1, ?2, ?3, ?4) "
         "ON CONFLICT (key) DO UPDATE SET tokens = excluded.tokens, at_us = excluded.at_us, full_us = excluded.full_us",
         key, write.state.tokens, write.state.at_us, write.full_us);
}

// Takes a token of every charge, or refuses (taking none) when one has none.
std::optional<Refusal> ChargeIn(Connection& db, std::span<const RateCharge> charges, std::int64_t now_us) {
  std::vector<std::pair<const RateCharge*, BucketState>> taken;
  for (const RateCharge& charge : charges) {
    if (charge.key.empty() || !charge.rule.limited()) continue;
    BucketState bucket = BucketAt(LoadBucket(db, charge.key), charge.rule, now_us);
    if (bucket.tokens < 1.0) {
      return Refusal{429, "too many requests: try again later", SecondsUntilToken(bucket, charge.rule)};
    }
    bucket.tokens -= 1.0;
    taken.emplace_back(&charge, bucket);
  }
  for (const auto& [charge, bucket] : taken) WriteBucket(db, charge->key, {bucket, FullAt(bucket, charge->rule)});
  return std::nullopt;
}

Refusal OverQuota(std::string what) { return Refusal{403, "quota: " + std::move(what), 0}; }

// Registers `game` if it is new, within the games quota.
std::optional<Refusal> RegisterGame(Connection& db, std::string_view game, const Quotas& quotas) {
  if (db.Run("INSERT INTO games (game) VALUES (?1) ON CONFLICT (game) DO NOTHING", game) == 0) return std::nullopt;
  if (db.Run("UPDATE totals SET games = games + 1 WHERE id = 1 AND games < ?1", quotas.games) == 0) {
    return OverQuota("the server keeps at most " + std::to_string(quotas.games) + " games");
  }
  return std::nullopt;
}

std::optional<Refusal> LowDiskRefusal() { return Refusal{507, "the server's storage is full", 0}; }

}  // namespace

void WriteLock::Lock(bool urgent) {
  std::unique_lock lock(mutex_);
  ++waiting_;
  if (urgent) {
    ++urgent_waiting_;
    changed_.wait(lock, [this] { return !held_ && !others_turn_; });
    --urgent_waiting_;
  } else {
    ++others_waiting_;
    changed_.wait(lock, [this] { return !held_ && (urgent_waiting_ == 0 || others_turn_); });
    --others_waiting_;
    others_turn_ = false;
  }
  --waiting_;
  held_ = true;
  held_urgent_ = urgent;
}

int WriteLock::Waiting() {
  std::lock_guard lock(mutex_);
  return waiting_;
}

void WriteLock::Unlock() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
    // After an urgent writer, one other writer that waits goes next: urgent writers that follow
    // each other closely would otherwise keep the others waiting for ever.
    if (held_urgent_ && others_waiting_ > 0) others_turn_ = true;
  }
  changed_.notify_all();
}

namespace {

// SQLite counts every allocation under one process-wide lock unless told not to: with readers
// sorting the ranking, the jackpot's writer then waits on that lock at each statement.
int WithoutMemoryStatistics() {
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);  // refused (harmlessly) once SQLite has started
  return sqlite3_initialize();
}

}  // namespace

SqliteStorage::LibrarySetup::LibrarySetup() {
  static const int initialized = WithoutMemoryStatistics();
  if (initialized != SQLITE_OK) throw StorageError(std::string("SQLite: ") + sqlite3_errstr(initialized));
}

SqliteStorage::SqliteStorage(std::string path, const StoragePolicy& policy)
    : path_(std::move(path)),
      policy_(policy),
      checkpointer_(path_),
      syncer_(path_ + "-wal"),
      pool_([this] { return std::make_unique<Connection>(path_, checkpointer_, syncer_); }, kMaxConnections),
      prune_(policy.claims) {
  HoldWriteLock hold(write_lock_, false);
  WithConnection(pool_, [](Connection& db) {
    WriteTransaction(db, [&db] {
      db.Exec(kBaseSchema);
      if (db.Number("PRAGMA user_version").value_or(0) < 1) db.Exec(kVersion1);
    });
  });
  WithConnection(pool_, [](Connection& db) {
    WriteTransaction(db, [&db] {
      db.Exec(kRankCountsSchema);
      db.Exec(kTopVersionsSchema);
      const std::string bounds = "INSERT OR IGNORE INTO rank_bounds (bucket, lower, upper) VALUES " + RankBucketRows();
      db.Exec(bounds.c_str());
      db.Exec(kRankCountsFill);
    });
  });
  jackpot_db_ = std::make_unique<Connection>(path_, checkpointer_, syncer_);
}

SqliteStorage::~SqliteStorage() = default;

bool SqliteStorage::LowOnDisk() const {
  if (policy_.min_free_disk_bytes == 0) return false;
  std::filesystem::path dir = std::filesystem::path(path_).parent_path();
  if (dir.empty()) dir = ".";
  struct statvfs fs{};
  if (statvfs(dir.c_str(), &fs) != 0) return false;
  return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize < policy_.min_free_disk_bytes;
}

std::vector<std::optional<Refusal>> SqliteStorage::SavePlayers(std::span<const RecordWrite> writes,
                                                              std::int64_t now_us) {
  struct InFlight {
    std::atomic<int>& count;
    explicit InFlight(std::atomic<int>& c) : count(c) { ++count; }
    ~InFlight() { --count; }
  } in_flight(records_in_flight_);
  HoldWriteLock hold(write_lock_, false);
  return WithConnection(pool_, [&](Connection& db) {
    return WriteTransaction(db, [&] {
      // Each record behind a savepoint of its own: a refused one is undone alone, and the others
      // of the group commit together.
      std::vector<std::optional<Refusal>> outcomes;
      outcomes.reserve(writes.size());
      for (const RecordWrite& write : writes) {
        db.Run("SAVEPOINT record");
        std::optional<Refusal> refusal = SaveRecordIn(db, write, now_us);
        if (refusal) db.Run("ROLLBACK TO record");
        db.Run("RELEASE record");
        outcomes.push_back(std::move(refusal));
      }
      return outcomes;
    });
  });
}

std::optional<Refusal> SqliteStorage::SaveRecordIn(Connection& db, const RecordWrite& write, std::int64_t now_us) {
  const PlayerRecord& r = write.record;
  if (auto refusal = ChargeIn(db, write.charges, now_us)) return refusal;
  if (db.Run("UPDATE players SET name = ?3, exp = ?4, level = ?5, credit = ?6, avatar = ?7 "
             "WHERE game = ?1 AND device = ?2",
             r.game, r.device, r.name, r.exp, std::int64_t{r.level}, r.credit, r.avatar) > 0) {
    return std::nullopt;
  }
  // A new record.
  if (LowOnDisk()) return LowDiskRefusal();
  const Quotas& q = policy_.quotas;
  if (db.Number("SELECT COUNT(*) FROM players WHERE device = ?1", r.device).value_or(0) >= q.games_per_device) {
    return OverQuota("a device keeps records in at most " + std::to_string(q.games_per_device) + " games");
  }
  if (auto refusal = RegisterGame(db, r.game, q)) return refusal;
  if (db.Run("UPDATE games SET players = players + 1 WHERE game = ?1 AND players < ?2", r.game,
             q.players_per_game) == 0) {
    return OverQuota("a game keeps at most " + std::to_string(q.players_per_game) + " players");
  }
  if (db.Run("UPDATE totals SET players = players + 1 WHERE id = 1 AND players < ?1", q.players) == 0) {
    return OverQuota("the server keeps at most " + std::to_string(q.players) + " players");
  }
  db.Run("INSERT INTO players (game, device, name, exp, level, credit, avatar) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
         r.game, r.device, r.name, r.exp, std::int64_t{r.level}, r.credit, r.avatar);
  return std::nullopt;
}

RankingView SqliteStorage::ReadRanking(std::string_view game, std::string_view device, int top) {
  RankingView view = WithConnection(pool_, [&](Connection& db) {
    // The version of the top rows, the top rows unless the cache holds them at that version (a
    // limit of none, decided once: a condition in the top rows' WHERE would be tried on every
    // entry of the index), and the asker's own row wherever it ranks: one statement, so one
    // snapshot. The top rows are the first entries of players_by_rank. The asker's rank adds the
    // counts of the ranges of experience above its own (rank_counts) and the players ahead of it
    // in its own range (index-only range counts in players_by_rank): neither reads the other
    // players' records nor grows with the number of players ahead beyond those of one range.
    sqlite3_stmt* stmt = db.Prepare(R"sql(
WITH v AS (
  SELECT COALESCE((SELECT version FROM top_versions WHERE game = ?1), -1) AS version
), top AS (
  SELECT id, device, name, exp, level, credit, avatar FROM players WHERE game = ?1
  ORDER BY exp DESC, level DESC, id LIMIT (SELECT CASE WHEN version = ?4 THEN 0 ELSE ?2 END FROM v)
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
SELECT 0, version, NULL, NULL, NULL, NULL, NULL, NULL FROM v
UNION ALL
SELECT 1, ROW_NUMBER() OVER (ORDER BY exp DESC, level DESC, id), device, name, exp, level, credit, avatar FROM top
UNION ALL
SELECT 2, place, device, name, exp, level, credit, avatar FROM me
)sql");
    return top_cache_.Read(game, top, [&](std::int64_t cached_version, const RankingRow& row) {
      db.Bind(stmt, 1, game);
      db.Bind(stmt, 2, std::int64_t{top});
      db.Bind(stmt, 3, device);
      db.Bind(stmt, 4, cached_version);
      while (db.Step(stmt)) {
        RankedPlayer player;
        player.player.game = std::string(game);
        player.rank = sqlite3_column_int64(stmt, 1);
        player.player.device = Connection::Text(stmt, 2);
        player.player.name = Connection::Text(stmt, 3);
        player.player.exp = sqlite3_column_int64(stmt, 4);
        player.player.level = static_cast<std::int32_t>(sqlite3_column_int64(stmt, 5));
        player.player.credit = Connection::Text(stmt, 6);
        player.player.avatar = Connection::Text(stmt, 7);
        row(static_cast<int>(sqlite3_column_int64(stmt, 0)), std::move(player));
      }
      sqlite3_reset(stmt);
    });
  });
  // Commits are visible once written and durable once the syncer has synced them: a read that
  // may have seen a record group's commit before its sync answers only after a sync that began
  // after it (a getrank of the stored record is answered from this read alone).
  if (records_in_flight_.load() > 0) syncer_.AwaitDurable(syncer_.Written());
  return view;
}

std::optional<Refusal> SqliteStorage::Charge(std::span<const RateCharge> charges, std::int64_t now_us) {
  bool any = false;
  for (const RateCharge& c : charges) any = any || (!c.key.empty() && c.rule.limited());
  if (!any) return std::nullopt;
  HoldWriteLock hold(write_lock_, false);
  return WithConnection(pool_, [&](Connection& db) {
    return RefusableTransaction(db, [&] { return ChargeIn(db, charges, now_us); });
  });
}

std::optional<Refusal> SqliteStorage::SaveAvatar(std::string_view game, std::string_view device,
                                                 std::string_view jpeg) {
  HoldWriteLock hold(write_lock_, false);
  return WithConnection(pool_, [&](Connection& db) {
    return RefusableTransaction(db, [&]() -> std::optional<Refusal> {
      if (LowOnDisk()) return LowDiskRefusal();
      const Quotas& q = policy_.quotas;
      const auto size = static_cast<std::int64_t>(jpeg.size());
      const auto old = db.Number("SELECT LENGTH(jpeg) FROM avatars WHERE game = ?1 AND device = ?2", game, device);
      const std::int64_t stored_bytes = db.Number("SELECT avatar_bytes FROM totals WHERE id = 1").value_or(0);
      const std::int64_t growth = size - old.value_or(0);
      if (growth > 0 && stored_bytes + growth > q.avatar_bytes) {
        return OverQuota("the server keeps at most " + std::to_string(q.avatar_bytes) + " bytes of avatars");
      }
      if (old) {
        db.Run("UPDATE avatars SET jpeg = ?3, encoded_here = 1 WHERE game = ?1 AND device = ?2", game, device, jpeg);
        db.Run("UPDATE games SET avatar_bytes = avatar_bytes + ?2 WHERE game = ?1", game, growth);
        db.Run("UPDATE totals SET avatar_bytes = avatar_bytes + ?1 WHERE id = 1", growth);
        return std::nullopt;
      }
      if (db.Number("SELECT COUNT(*) FROM avatars WHERE device = ?1", device).value_or(0) >= q.games_per_device) {
        return OverQuota("a device keeps avatars in at most " + std::to_string(q.games_per_device) + " games");
      }
      if (db.Number("SELECT avatars FROM totals WHERE id = 1").value_or(0) >= q.avatars) {
        return OverQuota("the server keeps at most " + std::to_string(q.avatars) + " avatars");
      }
      if (auto refusal = RegisterGame(db, game, q)) return refusal;
      if (db.Run("UPDATE games SET avatars = avatars + 1, avatar_bytes = avatar_bytes + ?2 "
                 "WHERE game = ?1 AND avatars < ?3",
                 game, size, q.avatars_per_game) == 0) {
        return OverQuota("a game keeps at most " + std::to_string(q.avatars_per_game) + " avatars");
      }
      db.Run("UPDATE totals SET avatars = avatars + 1, avatar_bytes = avatar_bytes + ?1 WHERE id = 1", size);
      sqlite3_stmt* insert = db.Prepare(
          "INSERT INTO avatars (game, device, jpeg, encoded_here) VALUES (?1, ?2, ?3, 1)");
      db.Bind(insert, 1, game);
      db.Bind(insert, 2, device);
      db.BindBlob(insert, 3, jpeg);
      db.Step(insert);
      return std::nullopt;
    });
  });
}

std::optional<AvatarRow> SqliteStorage::LoadAvatar(std::string_view game, std::string_view device) {
  return WithConnection(pool_, [&](Connection& db) -> std::optional<AvatarRow> {
    sqlite3_stmt* stmt = db.Prepare("SELECT jpeg, encoded_here FROM avatars WHERE game = ?1 AND device = ?2");
    db.Bind(stmt, 1, game);
    db.Bind(stmt, 2, device);
    if (!db.Step(stmt)) return std::nullopt;
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, 0));
    AvatarRow row{std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0))),
                  sqlite3_column_int64(stmt, 1) != 0};
    sqlite3_reset(stmt);  // ends the read
    return row;
  });
}

void SqliteStorage::ReplaceOldAvatar(std::string_view game, std::string_view device,
                                     std::optional<std::string_view> jpeg) {
  HoldWriteLock hold(write_lock_, false);
  WithConnection(pool_, [&](Connection& db) {
    WriteTransaction(db, [&] {
      const auto old = db.Number("SELECT LENGTH(jpeg) FROM avatars WHERE game = ?1 AND device = ?2 AND encoded_here = 0",
                                 game, device);
      if (!old) return;
      if (jpeg) {
        sqlite3_stmt* update = db.Prepare("UPDATE avatars SET jpeg = ?3, encoded_here = 1 WHERE game = ?1 AND device = ?2");
        db.Bind(update, 1, game);
        db.Bind(update, 2, device);
        db.BindBlob(update, 3, *jpeg);
        db.Step(update);
        const std::int64_t growth = static_cast<std::int64_t>(jpeg->size()) - *old;
        db.Run("UPDATE games SET avatar_bytes = avatar_bytes + ?2 WHERE game = ?1", game, growth);
        db.Run("UPDATE totals SET avatar_bytes = avatar_bytes + ?1 WHERE id = 1", growth);
      } else {
        db.Run("DELETE FROM avatars WHERE game = ?1 AND device = ?2", game, device);
        db.Run("UPDATE games SET avatars = avatars - 1, avatar_bytes = avatar_bytes - ?2 WHERE game = ?1", game, *old);
        db.Run("UPDATE totals SET avatars = avatars - 1, avatar_bytes = avatar_bytes - ?1 WHERE id = 1", *old);
      }
    });
  });
}

std::int64_t SqliteStorage::JackpotAmount(std::string_view game, std::int64_t seed) {
  return WithConnection(pool_, [&](Connection& db) {
    return db.Number("SELECT pool FROM jackpots WHERE game = ?1", game).value_or(seed);
  });
}

std::vector<JackpotAnswer> SqliteStorage::ApplyJackpot(std::span<const JackpotRequest> requests, std::int64_t seed,
                                                       std::int64_t now_us) {
  WrittenJackpot written = WriteJackpot(requests, seed, now_us);
  AwaitDurable(written.sync);
  return std::move(written.answers);
}

void SqliteStorage::AwaitDurable(std::uint64_t sync) { syncer_.AwaitDurable(sync); }

Storage::WrittenJackpot SqliteStorage::WriteJackpot(std::span<const JackpotRequest> requests, std::int64_t seed,
                                                    std::int64_t now_us) {
  std::lock_guard own(jackpot_mutex_);
  HoldWriteLock hold(write_lock_, true);
  Connection& db = *jackpot_db_;
  WrittenJackpot written;
  try {
    written.answers = WrittenTransaction(db, written.sync, [&] {
      // BEGIN IMMEDIATE holds the database's write lock, so read-modify-write is safe across
      // processes; each row is read once and written once per group.
      const JackpotBatchKeys keys = KeysOf(requests);
      JackpotBatchState state;
      for (const std::string& game : keys.games) {
        if (auto pool = db.Number("SELECT pool FROM jackpots WHERE game = ?1", game)) state.pools[game] = *pool;
        if (db.Number("SELECT 1 FROM games WHERE game = ?1", game)) state.known_games.insert(game);
      }
      state.games_in_all = db.Number("SELECT games FROM totals WHERE id = 1").value_or(0);
      for (const std::string& key : keys.rate_keys) {
        if (auto bucket = LoadBucket(db, key)) state.buckets[key] = *bucket;
      }
      for (const GameClient& who : keys.game_clients) {
        if (auto at = db.Number("SELECT at_us FROM jackpot_contributions WHERE game = ?1 AND client = ?2", who.first,
                                who.second)) {
          state.contributed_us[who] = *at;
        }
        if (auto at = db.Number("SELECT at_us FROM jackpot_claims WHERE game = ?1 AND client = ?2", who.first,
                                who.second)) {
          state.claimed_us[who] = *at;
        }
      }
      JackpotBatchChanges changes = SettleJackpotBatch(requests, seed, now_us, policy_, state);
      for (const auto& [game, pool] : changes.pools) {
        db.Run("INSERT INTO jackpots (game, pool) VALUES (?1, ?2) ON CONFLICT (game) DO UPDATE SET pool = excluded.pool",
               game, pool);
      }
      for (const std::string& game : changes.new_games) {
        db.Run("INSERT INTO games (game) VALUES (?1) ON CONFLICT (game) DO NOTHING", game);
      }
      if (!changes.new_games.empty()) {
        db.Run("UPDATE totals SET games = games + ?1 WHERE id = 1", static_cast<std::int64_t>(changes.new_games.size()));
      }
      for (const auto& [key, write] : changes.buckets) WriteBucket(db, key, write);
      for (const auto& [who, at] : changes.contributed_us) {
        db.Run("INSERT INTO jackpot_contributions (game, client, at_us) VALUES (?1, ?2, ?3) "
               "ON CONFLICT (game, client) DO UPDATE SET at_us = excluded.at_us",
               who.first, who.second, at);
      }
      for (const auto& [who, at] : changes.claimed_us) {
        db.Run("INSERT INTO jackpot_claims (game, client, at_us) VALUES (?1, ?2, ?3) "
               "ON CONFLICT (game, client) DO UPDATE SET at_us = excluded.at_us",
               who.first, who.second, at);
      }
      return std::move(changes.answers);
    });
    return written;
  } catch (...) {
    // A connection that saw a failure may be broken: the next group opens a fresh one.
    try {
      jackpot_db_ = std::make_unique<Connection>(path_, checkpointer_, syncer_);
    } catch (const StorageError&) {
      // The failure stays visible through the next group's own attempt.
    }
    throw;
  }
}

void SqliteStorage::Housekeep(std::int64_t now_us) {
  prune_.RunIfDue(now_us, [this](Pruned what, std::int64_t before_us, int limit) {
    const char* sql = nullptr;
    switch (what) {
      case Pruned::kFullRateBuckets:
        sql = "DELETE FROM rate_buckets WHERE rowid IN (SELECT rowid FROM rate_buckets WHERE full_us < ?1 LIMIT ?2)";
        break;
      case Pruned::kOldContributions:
        sql = "DELETE FROM jackpot_contributions WHERE rowid IN "
              "(SELECT rowid FROM jackpot_contributions WHERE at_us < ?1 LIMIT ?2)";
        break;
      case Pruned::kOldClaims:
        sql = "DELETE FROM jackpot_claims WHERE rowid IN (SELECT rowid FROM jackpot_claims WHERE at_us < ?1 LIMIT ?2)";
        break;
    }
    HoldWriteLock hold(write_lock_, false);
    return WithConnection(pool_, [&](Connection& db) {
      return WriteTransaction(db, [&] { return db.Run(sql, before_us, std::int64_t{limit}); });
    });
  });
}

}  // namespace server
