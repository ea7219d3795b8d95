#include "pg_storage.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "jackpot_batch.h"
#include "rank_buckets.h"

namespace server {
namespace {

// Database sessions per server; requests beyond that wait their turn.
constexpr std::size_t kMaxConnections = 32;
constexpr const char* kConnectTimeoutSeconds = "10";
constexpr int kPruneChunk = 5000;
constexpr std::int64_t kPruneEveryUs = 60'000'000;

// The tables of the first version. An advisory lock (an arbitrary key) serialises schema
// changes among servers starting at the same time.
constexpr const char* kBaseSchema = R"sql(
SELECT pg_advisory_xact_lock(7215320911);
CREATE TABLE IF NOT EXISTS players (
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,  -- order of first registration
  game TEXT NOT NULL,
  device TEXT NOT NULL,
  name TEXT NOT NULL,
  exp BIGINT NOT NULL,
  level INTEGER NOT NULL,
  credit TEXT NOT NULL,
  avatar TEXT NOT NULL,
  UNIQUE (game, device)
);
CREATE INDEX IF NOT EXISTS players_by_rank ON players (game, exp DESC, level DESC, id);
CREATE TABLE IF NOT EXISTS avatars (
  game TEXT NOT NULL,
  device TEXT NOT NULL,
  jpeg BYTEA NOT NULL,
  PRIMARY KEY (game, device)
);
CREATE TABLE IF NOT EXISTS jackpots (
  game TEXT PRIMARY KEY,
  pool BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);
)sql";

// Version 1: the limits' state, the quotas' counts (filled from what is stored), and the mark of
// the avatars that the server encoded itself (the older ones are encoded afresh when read).
constexpr const char* kVersion1 = R"sql(
ALTER TABLE avatars ADD COLUMN IF NOT EXISTS encoded_here BOOLEAN NOT NULL DEFAULT false;
CREATE INDEX IF NOT EXISTS players_by_device ON players (device);
CREATE INDEX IF NOT EXISTS avatars_by_device ON avatars (device);
CREATE TABLE IF NOT EXISTS games (
  game TEXT PRIMARY KEY,
  players BIGINT NOT NULL DEFAULT 0,
  avatars BIGINT NOT NULL DEFAULT 0,
  avatar_bytes BIGINT NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS totals (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  games BIGINT NOT NULL,
  players BIGINT NOT NULL,
  avatars BIGINT NOT NULL,
  avatar_bytes BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS rate_buckets (
  key TEXT PRIMARY KEY,
  tokens DOUBLE PRECISION NOT NULL,
  at_us BIGINT NOT NULL,
  full_us BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS rate_buckets_by_full ON rate_buckets (full_us);
CREATE TABLE IF NOT EXISTS jackpot_contributions (
  game TEXT NOT NULL,
  client TEXT NOT NULL,
  at_us BIGINT NOT NULL,
  PRIMARY KEY (game, client)
);
CREATE INDEX IF NOT EXISTS jackpot_contributions_by_time ON jackpot_contributions (at_us);
CREATE TABLE IF NOT EXISTS jackpot_claims (
  game TEXT NOT NULL,
  client TEXT NOT NULL,
  at_us BIGINT NOT NULL,
  PRIMARY KEY (game, client)
);
CREATE INDEX IF NOT EXISTS jackpot_claims_by_time ON jackpot_claims (at_us);
INSERT INTO games (game)
  SELECT game FROM players UNION SELECT game FROM avatars UNION SELECT game FROM jackpots
  ON CONFLICT (game) DO NOTHING;
UPDATE games g SET
  players = (SELECT COUNT(*) FROM players p WHERE p.game = g.game),
  avatars = (SELECT COUNT(*) FROM avatars a WHERE a.game = g.game),
  avatar_bytes = (SELECT COALESCE(SUM(octet_length(jpeg)), 0) FROM avatars a WHERE a.game = g.game);
INSERT INTO totals (id, games, players, avatars, avatar_bytes)
  SELECT 1, COUNT(*), COALESCE(SUM(players), 0), COALESCE(SUM(avatars), 0), COALESCE(SUM(avatar_bytes), 0) FROM games
  ON CONFLICT (id) DO NOTHING;
DELETE FROM schema_version;
INSERT INTO schema_version (version) VALUES (1);
)sql";

// The counts of players by game and range of experience that a rank is summed from
// (rank_buckets.h), kept by a trigger in the transaction of every change of a record. A record
// that moves between ranges takes the lower range's count first, so that two moving the opposite
// ways never wait on each other. The counts are filled from the stored players when first made.
constexpr const char* kRankCountsSchema = R"sql(
CREATE TABLE IF NOT EXISTS rank_bounds (
  bucket INTEGER PRIMARY KEY,
  lower BIGINT NOT NULL UNIQUE,
  upper BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS rank_counts (
  game TEXT NOT NULL,
  bucket INTEGER NOT NULL,
  players BIGINT NOT NULL,
  PRIMARY KEY (game, bucket)
);
CREATE OR REPLACE FUNCTION slots_rank_bucket(value BIGINT) RETURNS INTEGER LANGUAGE sql STABLE AS
  'SELECT bucket FROM rank_bounds WHERE lower <= value ORDER BY lower DESC LIMIT 1';
CREATE OR REPLACE FUNCTION slots_count_rank(game_id TEXT, range INTEGER, change BIGINT) RETURNS VOID LANGUAGE sql AS
  'INSERT INTO rank_counts (game, bucket, players) VALUES (game_id, range, change)
   ON CONFLICT (game, bucket) DO UPDATE SET players = rank_counts.players + EXCLUDED.players';
CREATE OR REPLACE FUNCTION slots_count_player() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  old_range INTEGER;
  new_range INTEGER;
BEGIN
  IF TG_OP <> 'INSERT' THEN old_range := slots_rank_bucket(OLD.exp); END IF;
  IF TG_OP <> 'DELETE' THEN new_range := slots_rank_bucket(NEW.exp); END IF;
  IF TG_OP = 'INSERT' THEN
    PERFORM slots_count_rank(NEW.game, new_range, 1);
  ELSIF TG_OP = 'DELETE' THEN
    PERFORM slots_count_rank(OLD.game, old_range, -1);
  ELSIF OLD.game <> NEW.game OR old_range <> new_range THEN
    IF old_range <= new_range THEN
      PERFORM slots_count_rank(OLD.game, old_range, -1);
      PERFORM slots_count_rank(NEW.game, new_range, 1);
    ELSE
      PERFORM slots_count_rank(NEW.game, new_range, 1);
      PERFORM slots_count_rank(OLD.game, old_range, -1);
    END IF;
  END IF;
  RETURN NULL;
END $$;
CREATE OR REPLACE TRIGGER players_counted AFTER INSERT OR DELETE OR UPDATE OF game, exp ON players
  FOR EACH ROW EXECUTE FUNCTION slots_count_player();
)sql";
constexpr const char* kRankCountsFill = R"sql(
INSERT INTO rank_counts (game, bucket, players)
  SELECT game, slots_rank_bucket(exp), COUNT(*) FROM players
  WHERE NOT EXISTS (SELECT 1 FROM rank_counts) GROUP BY 1, 2;
)sql";

struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// One statement parameter: text, or raw bytes sent in binary form.
struct Param {
  std::string value;
  bool binary = false;
};

Param Text(std::string_view text) { return {std::string(text), false}; }
Param Number(std::int64_t value) { return {std::to_string(value), false}; }
Param Real(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return {text, false};
}
Param Bytes(std::string_view bytes) { return {std::string(bytes), true}; }

// A PostgreSQL array literal of `items` (each quoted, so any text is safe in it).
template <class T, class Format>
Param Array(const std::vector<T>& items, Format&& format) {
  std::string text = "{";
  for (const T& item : items) {
    if (text.size() > 1) text += ',';
    text += '"';
    for (char c : format(item)) {
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += '"';
  }
  text += '}';
  return {std::move(text), false};
}
Param TextArray(const std::vector<std::string>& items) {
  return Array(items, [](const std::string& s) { return s; });
}
Param NumberArray(const std::vector<std::int64_t>& items) {
  return Array(items, [](std::int64_t v) { return std::to_string(v); });
}
Param RealArray(const std::vector<double>& items) {
  return Array(items, [](double v) { return Real(v).value; });
}

std::int64_t ToInt64(const char* text) {
  std::int64_t value = 0;
  const std::string_view view(text);
  const auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (ec != std::errc{} || end != view.data() + view.size()) {
    throw StorageError("PostgreSQL returned a malformed number");
  }
  return value;
}

double ToDouble(const char* text) {
  double value = 0;
  const std::string_view view(text);
  const auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (ec != std::errc{} || end != view.data() + view.size()) {
    throw StorageError("PostgreSQL returned a malformed number");
  }
  return value;
}

}  // namespace

// One libpq connection.
class PgStorage::Connection {
 public:
  explicit Connection(const std::string& url) {
    const char* keys[] = {"dbname", "connect_timeout", nullptr};
    const char* values[] = {url.c_str(), kConnectTimeoutSeconds, nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);  // 1: "dbname" may be a full URL
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      const std::string why = conn_ ? PQerrorMessage(conn_) : "out of memory";
      PQfinish(conn_);
      throw StorageError("cannot connect to PostgreSQL: " + why);
    }
    // "already exists, skipping" notices are expected at every start.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { PQfinish(conn_); }

  // Runs `sql` (several statements allowed, no parameters).
  void Script(const char* sql) { Check(Result(PQexec(conn_, sql))); }

  // Runs one statement with bound parameters; `binary_result` asks for raw column bytes.
  Result Exec(const char* sql, const std::vector<Param>& params, bool binary_result = false) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const Param& p : params) {
      values.push_back(p.value.c_str());
      lengths.push_back(static_cast<int>(p.value.size()));
      formats.push_back(p.binary ? 1 : 0);
    }
    return Check(Result(PQexecParams(conn_, sql, static_cast<int>(params.size()), nullptr,
                                     values.data(), lengths.data(), formats.data(),
                                     binary_result ? 1 : 0)));
  }

  // The rows a statement returned.
  static int Rows(const Result& result) { return PQntuples(result.get()); }
  // The rows a statement without RETURNING changed.
  static int Changed(const Result& result) { return std::atoi(PQcmdTuples(result.get())); }
  static const char* Value(const Result& result, int row, int column) {
    return PQgetvalue(result.get(), row, column);
  }

 private:
  Result Check(Result result) {
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      throw StorageError(std::string("PostgreSQL: ") +
                         (result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn_)));
    }
    return result;
  }

  PGconn* conn_ = nullptr;
};

namespace {

using Connection = PgStorage::Connection;

// Runs `body` on a pooled connection; a connection that saw a failure is closed, not reused
// (it may be broken or stuck in an aborted transaction).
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

// Runs `body` inside BEGIN … COMMIT; a refusal rolls everything back. A failure leaves the
// transaction to the connection's end (WithConnection discards it).
template <class Body>
std::optional<Refusal> RefusableTransaction(Connection& db, Body&& body) {
  db.Script("BEGIN");
  std::optional<Refusal> refusal = body();
  db.Script(refusal ? "ROLLBACK" : "COMMIT");
  return refusal;
}

Refusal OverQuota(std::string what) { return Refusal{403, "quota: " + std::move(what), 0}; }

// Locks the buckets of `keys` (sorted, distinct), creating full ones for new keys, and returns
// their stored state.
std::map<std::string, BucketState> LockBuckets(Connection& db, const std::vector<std::string>& keys, double burst,
                                               std::int64_t now_us) {
  std::map<std::string, BucketState> buckets;
  if (keys.empty()) return buckets;
  const Result rows = db.Exec(
      "INSERT INTO rate_buckets AS b (key, tokens, at_us, full_us) "
      "SELECT k, $2, $3, $3 FROM unnest($1::text[]) AS k ORDER BY k "
      "ON CONFLICT (key) DO UPDATE SET key = b.key RETURNING key, tokens, at_us",
      {TextArray(keys), Real(burst), Number(now_us)});
  for (int i = 0; i < Connection::Rows(rows); ++i) {
    buckets[Connection::Value(rows, i, 0)] =
        BucketState{ToDouble(Connection::Value(rows, i, 1)), ToInt64(Connection::Value(rows, i, 2))};
  }
  return buckets;
}

void WriteBuckets(Connection& db, const std::map<std::string, BucketWrite>& writes) {
  if (writes.empty()) return;
  std::vector<std::string> keys;
  std::vector<double> tokens;
  std::vector<std::int64_t> at, full;
  for (const auto& [key, write] : writes) {
    keys.push_back(key);
    tokens.push_back(write.state.tokens);
    at.push_back(write.state.at_us);
    full.push_back(write.full_us);
  }
  db.Exec("UPDATE rate_buckets b SET tokens = v.tokens, at_us = v.at_us, full_us = v.full_us "
          "FROM unnest($1::text[], $2::float8[], $3::bigint[], $4::bigint[]) AS v(key, tokens, at_us, full_us) "
          "WHERE b.key = v.key",
          {TextArray(keys), RealArray(tokens), NumberArray(at), NumberArray(full)});
}

// Takes a token of every charge, or refuses (taking none) when one has none. Locks the buckets
// in key order, one statement for each (the rules may differ).
std::optional<Refusal> ChargeIn(Connection& db, std::span<const RateCharge> charges, std::int64_t now_us) {
  std::vector<const RateCharge*> sorted;
  for (const RateCharge& c : charges) {
    if (!c.key.empty() && c.rule.limited()) sorted.push_back(&c);
  }
  std::sort(sorted.begin(), sorted.end(), [](const RateCharge* a, const RateCharge* b) { return a->key < b->key; });
  std::map<std::string, BucketWrite> writes;
  for (const RateCharge* charge : sorted) {
    if (writes.count(charge->key)) continue;
    const auto stored = LockBuckets(db, {charge->key}, charge->rule.burst, now_us);
    BucketState bucket = BucketAt(stored.at(charge->key), charge->rule, now_us);
    if (bucket.tokens < 1.0) {
      return Refusal{429, "too many requests: try again later", SecondsUntilToken(bucket, charge->rule)};
    }
    bucket.tokens -= 1.0;
    writes[charge->key] = {bucket, FullAt(bucket, charge->rule)};
  }
  WriteBuckets(db, writes);
  return std::nullopt;
}

// Registers `game` if it is new, within the games quota (the games row before the totals row).
std::optional<Refusal> RegisterGame(Connection& db, std::string_view game, const Quotas& quotas) {
  const Result added =
      db.Exec("INSERT INTO games (game) VALUES ($1) ON CONFLICT (game) DO NOTHING RETURNING game", {Text(game)});
  if (Connection::Rows(added) == 0) return std::nullopt;
  const Result counted = db.Exec("UPDATE totals SET games = games + 1 WHERE id = 1 AND games < $1 RETURNING games",
                                 {Number(quotas.games)});
  if (Connection::Rows(counted) == 0) {
    return OverQuota("the server keeps at most " + std::to_string(quotas.games) + " games");
  }
  return std::nullopt;
}

// Serialises the new records or avatars of one device, so that its quota holds across servers.
void LockDevice(Connection& db, std::string_view device) {
  db.Exec("SELECT pg_advisory_xact_lock(hashtext($1))", {Text(device)});
}

}  // namespace

PgStorage::PgStorage(std::string url, const StoragePolicy& policy)
    : url_(std::move(url)),
      policy_(policy),
      pool_([this] { return std::make_unique<Connection>(url_); }, kMaxConnections) {
  WithConnection(pool_, [](Connection& db) {
    db.Script("BEGIN");
    db.Script(kBaseSchema);
    const Result version = db.Exec("SELECT MAX(version) FROM schema_version", {});
    const char* text = Connection::Value(version, 0, 0);
    if (!*text || ToInt64(text) < 1) db.Script(kVersion1);
    db.Script("COMMIT");
  });
  WithConnection(pool_, [](Connection& db) {
    // One transaction under the schema's lock: the ranges and the trigger come with their counts.
    const std::string script = std::string("BEGIN; SELECT pg_advisory_xact_lock(7215320911);") + kRankCountsSchema +
                               "INSERT INTO rank_bounds (bucket, lower, upper) VALUES " + RankBucketRows() +
                               " ON CONFLICT DO NOTHING;" + kRankCountsFill + "COMMIT;";
    db.Script(script.c_str());
  });
  jackpot_db_ = std::make_unique<Connection>(url_);
}

PgStorage::~PgStorage() = default;

std::optional<Refusal> PgStorage::SavePlayer(const PlayerRecord& r, std::span<const RateCharge> charges,
                                             std::int64_t now_us) {
  return WithConnection(pool_, [&](Connection& db) {
    return RefusableTransaction(db, [&]() -> std::optional<Refusal> {
      if (auto refusal = ChargeIn(db, charges, now_us)) return refusal;
      const std::vector<Param> values{Text(r.game),   Text(r.device), Text(r.name),  Number(r.exp),
                                      Number(r.level), Text(r.credit), Text(r.avatar)};
      const char* update =
          "UPDATE players SET name = $3, exp = $4, level = $5, credit = $6, avatar = $7 "
          "WHERE game = $1 AND device = $2";
      if (Connection::Changed(db.Exec(update, values)) > 0) return std::nullopt;
      // A new record.
      const Quotas& q = policy_.quotas;
      LockDevice(db, r.device);
      const Result count = db.Exec("SELECT COUNT(*) FROM players WHERE device = $1", {Text(r.device)});
      if (ToInt64(Connection::Value(count, 0, 0)) >= q.games_per_device) {
        return OverQuota("a device keeps records in at most " + std::to_string(q.games_per_device) + " games");
      }
      if (auto refusal = RegisterGame(db, r.game, q)) return refusal;
      if (Connection::Rows(db.Exec("UPDATE games SET players = players + 1 WHERE game = $1 AND players < $2 "
                                   "RETURNING players",
                                   {Text(r.game), Number(q.players_per_game)})) == 0) {
        return OverQuota("a game keeps at most " + std::to_string(q.players_per_game) + " players");
      }
      if (Connection::Rows(db.Exec("UPDATE totals SET players = players + 1 WHERE id = 1 AND players < $1 "
                                   "RETURNING players",
                                   {Number(q.players)})) == 0) {
        return OverQuota("the server keeps at most " + std::to_string(q.players) + " players");
      }
      const Result inserted = db.Exec(
          "INSERT INTO players (game, device, name, exp, level, credit, avatar) VALUES ($1, $2, $3, $4, $5, $6, $7) "
          "ON CONFLICT (game, device) DO UPDATE SET name = EXCLUDED.name, exp = EXCLUDED.exp, "
          "level = EXCLUDED.level, credit = EXCLUDED.credit, avatar = EXCLUDED.avatar "
          "RETURNING (xmax = 0)",
          values);
      if (std::string_view(Connection::Value(inserted, 0, 0)) != "t") {
        // Another server registered this record meanwhile: it was counted there.
        db.Exec("UPDATE games SET players = players - 1 WHERE game = $1", {Text(r.game)});
        db.Exec("UPDATE totals SET players = players - 1 WHERE id = 1", {});
      }
      return std::nullopt;
    });
  });
}

std::vector<RankedPlayer> PgStorage::Ranking(std::string_view game, std::string_view device, int top) {
  return WithConnection(pool_, [&](Connection& db) {
    // The top rows and the asker's own row, in one statement so that both come from one snapshot.
    // The top rows are the first entries of players_by_rank. The asker's rank adds the counts of
    // the ranges of experience above its own (rank_counts) and the players ahead of it in its own
    // range (index-only scans of players_by_rank): neither reads the other players' records nor
    // grows with the number of players ahead beyond those of one range.
    const Result result = db.Exec(R"sql(
WITH top AS (
  SELECT id, device, name, exp, level, credit, avatar FROM players WHERE game = $1
  ORDER BY exp DESC, level DESC, id LIMIT $2
), me AS MATERIALIZED (
  SELECT p.device, p.name, p.exp, p.level, p.credit, p.avatar,
         1 + (SELECT COALESCE(SUM(c.players), 0) FROM rank_counts AS c WHERE c.game = $1 AND c.bucket > b.bucket)
           + (SELECT COUNT(*) FROM players WHERE game = $1 AND exp > p.exp AND exp <= b.upper)
           + (SELECT COUNT(*) FROM players WHERE game = $1 AND exp = p.exp AND level > p.level)
           + (SELECT COUNT(*) FROM players WHERE game = $1 AND exp = p.exp AND level = p.level
                                             AND id < p.id) AS place
  FROM players AS p JOIN rank_bounds AS b ON b.bucket = slots_rank_bucket(p.exp)
  WHERE p.game = $1 AND p.device = $3
)
SELECT device, name, exp, level, credit, avatar,
       ROW_NUMBER() OVER (ORDER BY exp DESC, level DESC, id) AS place FROM top
UNION ALL
SELECT device, name, exp, level, credit, avatar, place FROM me WHERE place > $2
ORDER BY place
)sql",
                                  {Text(game), Number(top), Text(device)});
    std::vector<RankedPlayer> rows;
    const int count = Connection::Rows(result);
    for (int i = 0; i < count; ++i) {
      RankedPlayer row;
      row.player.game = std::string(game);
      row.player.device = Connection::Value(result, i, 0);
      row.player.name = Connection::Value(result, i, 1);
      row.player.exp = ToInt64(Connection::Value(result, i, 2));
      row.player.level = static_cast<std::int32_t>(ToInt64(Connection::Value(result, i, 3)));
      row.player.credit = Connection::Value(result, i, 4);
      row.player.avatar = Connection::Value(result, i, 5);
      row.rank = ToInt64(Connection::Value(result, i, 6));
      rows.push_back(std::move(row));
    }
    return rows;
  });
}

std::optional<Refusal> PgStorage::Charge(std::span<const RateCharge> charges, std::int64_t now_us) {
  bool any = false;
  for (const RateCharge& c : charges) any = any || (!c.key.empty() && c.rule.limited());
  if (!any) return std::nullopt;
  return WithConnection(pool_, [&](Connection& db) {
    return RefusableTransaction(db, [&] { return ChargeIn(db, charges, now_us); });
  });
}

std::optional<Refusal> PgStorage::SaveAvatar(std::string_view game, std::string_view device, std::string_view jpeg) {
  return WithConnection(pool_, [&](Connection& db) {
    return RefusableTransaction(db, [&]() -> std::optional<Refusal> {
      const Quotas& q = policy_.quotas;
      const auto size = static_cast<std::int64_t>(jpeg.size());
      LockDevice(db, device);
      const Result old = db.Exec("SELECT octet_length(jpeg) FROM avatars WHERE game = $1 AND device = $2 FOR UPDATE",
                                 {Text(game), Text(device)});
      if (Connection::Rows(old) > 0) {
        const std::int64_t growth = size - ToInt64(Connection::Value(old, 0, 0));
        db.Exec("UPDATE games SET avatar_bytes = avatar_bytes + $2 WHERE game = $1", {Text(game), Number(growth)});
        if (Connection::Rows(db.Exec("UPDATE totals SET avatar_bytes = avatar_bytes + $1 "
                                     "WHERE id = 1 AND ($1 <= 0 OR avatar_bytes + $1 <= $2) RETURNING avatar_bytes",
                                     {Number(growth), Number(q.avatar_bytes)})) == 0) {
          return OverQuota("the server keeps at most " + std::to_string(q.avatar_bytes) + " bytes of avatars");
        }
        db.Exec("UPDATE avatars SET jpeg = $3, encoded_here = true WHERE game = $1 AND device = $2",
                {Text(game), Text(device), Bytes(jpeg)});
        return std::nullopt;
      }
      const Result count = db.Exec("SELECT COUNT(*) FROM avatars WHERE device = $1", {Text(device)});
      if (ToInt64(Connection::Value(count, 0, 0)) >= q.games_per_device) {
        return OverQuota("a device keeps avatars in at most " + std::to_string(q.games_per_device) + " games");
      }
      if (auto refusal = RegisterGame(db, game, q)) return refusal;
      if (Connection::Rows(db.Exec("UPDATE games SET avatars = avatars + 1, avatar_bytes = avatar_bytes + $2 "
                                   "WHERE game = $1 AND avatars < $3 RETURNING avatars",
                                   {Text(game), Number(size), Number(q.avatars_per_game)})) == 0) {
        return OverQuota("a game keeps at most " + std::to_string(q.avatars_per_game) + " avatars");
      }
      const Result totals = db.Exec(
          "UPDATE totals SET avatars = avatars + 1, avatar_bytes = avatar_bytes + $1 "
          "WHERE id = 1 AND avatars < $2 AND avatar_bytes + $1 <= $3 RETURNING avatars",
          {Number(size), Number(q.avatars), Number(q.avatar_bytes)});
      if (Connection::Rows(totals) == 0) {
        return OverQuota("the server keeps at most " + std::to_string(q.avatars) + " avatars and " +
                         std::to_string(q.avatar_bytes) + " bytes of them");
      }
      const Result inserted = db.Exec(
          "INSERT INTO avatars (game, device, jpeg, encoded_here) VALUES ($1, $2, $3, true) "
          "ON CONFLICT (game, device) DO NOTHING RETURNING 1",
          {Text(game), Text(device), Bytes(jpeg)});
      if (Connection::Rows(inserted) == 0) return Refusal{503, "avatar uploaded twice at once: try again", 1};
      return std::nullopt;
    });
  });
}

std::optional<AvatarRow> PgStorage::LoadAvatar(std::string_view game, std::string_view device) {
  return WithConnection(pool_, [&](Connection& db) -> std::optional<AvatarRow> {
    const Result result = db.Exec("SELECT jpeg, encoded_here FROM avatars WHERE game = $1 AND device = $2",
                                  {Text(game), Text(device)}, /*binary_result=*/true);
    if (Connection::Rows(result) == 0) return std::nullopt;
    // A binary boolean is one byte.
    return AvatarRow{std::string(Connection::Value(result, 0, 0),
                                 static_cast<std::size_t>(PQgetlength(result.get(), 0, 0))),
                     *Connection::Value(result, 0, 1) != 0};
  });
}

void PgStorage::ReplaceOldAvatar(std::string_view game, std::string_view device,
                                 std::optional<std::string_view> jpeg) {
  WithConnection(pool_, [&](Connection& db) {
    db.Script("BEGIN");
    const Result old = db.Exec(
        "SELECT octet_length(jpeg) FROM avatars WHERE game = $1 AND device = $2 AND NOT encoded_here FOR UPDATE",
        {Text(game), Text(device)});
    if (Connection::Rows(old) > 0) {
      const std::int64_t old_size = ToInt64(Connection::Value(old, 0, 0));
      if (jpeg) {
        db.Exec("UPDATE avatars SET jpeg = $3, encoded_here = true WHERE game = $1 AND device = $2",
                {Text(game), Text(device), Bytes(*jpeg)});
        const std::int64_t growth = static_cast<std::int64_t>(jpeg->size()) - old_size;
        db.Exec("UPDATE games SET avatar_bytes = avatar_bytes + $2 WHERE game = $1", {Text(game), Number(growth)});
        db.Exec("UPDATE totals SET avatar_bytes = avatar_bytes + $1 WHERE id = 1", {Number(growth)});
      } else {
        db.Exec("DELETE FROM avatars WHERE game = $1 AND device = $2", {Text(game), Text(device)});
        db.Exec("UPDATE games SET avatars = avatars - 1, avatar_bytes = avatar_bytes - $2 WHERE game = $1",
                {Text(game), Number(old_size)});
        db.Exec("UPDATE totals SET avatars = avatars - 1, avatar_bytes = avatar_bytes - $1 WHERE id = 1",
                {Number(old_size)});
      }
    }
    db.Script("COMMIT");
  });
}

std::int64_t PgStorage::JackpotAmount(std::string_view game, std::int64_t seed) {
  return WithConnection(pool_, [&](Connection& db) {
    const Result result = db.Exec("SELECT pool FROM jackpots WHERE game = $1", {Text(game)});
    return Connection::Rows(result) == 0 ? seed : ToInt64(Connection::Value(result, 0, 0));
  });
}

std::vector<JackpotAnswer> PgStorage::ApplyJackpot(std::span<const JackpotRequest> requests, std::int64_t seed,
                                                   std::int64_t now_us) {
  std::lock_guard own(jackpot_mutex_);
  if (!jackpot_db_) jackpot_db_ = std::make_unique<Connection>(url_);
  Connection& db = *jackpot_db_;
  try {
    const JackpotBatchKeys keys = KeysOf(requests);
    JackpotBatchState state;
    db.Script("BEGIN");
    // Every pool of the group, locked in name order; a pool that did not exist is made (with the
    // seed) to be locked too, and removed again unless the group changed it.
    std::set<std::string> made;
    const Result pools = db.Exec(
        "INSERT INTO jackpots AS j (game, pool) SELECT g, $2 FROM unnest($1::text[]) AS g ORDER BY g "
        "ON CONFLICT (game) DO UPDATE SET pool = j.pool RETURNING game, pool, (xmax = 0)",
        {TextArray(keys.games), Number(seed)});
    for (int i = 0; i < Connection::Rows(pools); ++i) {
      const std::string game = Connection::Value(pools, i, 0);
      if (std::string_view(Connection::Value(pools, i, 2)) == "t") {
        made.insert(game);
      } else {
        state.pools[game] = ToInt64(Connection::Value(pools, i, 1));
      }
    }
    // The rate buckets (every jackpot request of a client shares one rule).
    if (!keys.rate_keys.empty()) {
      double burst = 0;
      for (const JackpotRequest& r : requests) burst = std::max(burst, r.rate.rule.burst);
      state.buckets = LockBuckets(db, keys.rate_keys, burst, now_us);
    }
    // The registered games; new ones are added, and counted, under the totals row's lock.
    const Result known = db.Exec("SELECT game FROM games WHERE game = ANY($1::text[])", {TextArray(keys.games)});
    for (int i = 0; i < Connection::Rows(known); ++i) state.known_games.insert(Connection::Value(known, i, 0));
    std::vector<std::string> unknown;
    for (const std::string& game : keys.games) {
      if (!state.known_games.count(game)) unknown.push_back(game);
    }
    std::set<std::string> added;
    if (!unknown.empty()) {
      const Result inserted = db.Exec(
          "INSERT INTO games (game) SELECT g FROM unnest($1::text[]) AS g ORDER BY g "
          "ON CONFLICT (game) DO NOTHING RETURNING game",
          {TextArray(unknown)});
      for (int i = 0; i < Connection::Rows(inserted); ++i) added.insert(Connection::Value(inserted, i, 0));
      for (const std::string& game : unknown) {
        if (!added.count(game)) state.known_games.insert(game);  // registered by another server meanwhile
      }
      const Result totals = db.Exec("SELECT games FROM totals WHERE id = 1 FOR UPDATE", {});
      state.games_in_all = Connection::Rows(totals) ? ToInt64(Connection::Value(totals, 0, 0)) : 0;
    }
    // Who contributed to and who was paid these pools (their pools' locks keep them stable).
    std::vector<std::string> games, clients;
    for (const GameClient& who : keys.game_clients) {
      games.push_back(who.first);
      clients.push_back(who.second);
    }
    for (const auto& [table, into] : {std::pair{"jackpot_contributions", &state.contributed_us},
                                      std::pair{"jackpot_claims", &state.claimed_us}}) {
      const std::string sql = std::string("SELECT t.game, t.client, t.at_us FROM ") + table +
                              " t JOIN unnest($1::text[], $2::text[]) AS k(game, client) "
                              "ON t.game = k.game AND t.client = k.client";
      const Result rows = db.Exec(sql.c_str(), {TextArray(games), TextArray(clients)});
      for (int i = 0; i < Connection::Rows(rows); ++i) {
        (*into)[{Connection::Value(rows, i, 0), Connection::Value(rows, i, 1)}] = ToInt64(Connection::Value(rows, i, 2));
      }
    }

    JackpotBatchChanges changes = SettleJackpotBatch(requests, seed, now_us, policy_, state);

    std::vector<std::string> pool_games;
    std::vector<std::int64_t> pool_amounts;
    for (const auto& [game, pool] : changes.pools) {
      pool_games.push_back(game);
      pool_amounts.push_back(pool);
    }
    if (!pool_games.empty()) {
      db.Exec("UPDATE jackpots j SET pool = v.pool FROM unnest($1::text[], $2::bigint[]) AS v(game, pool) "
              "WHERE j.game = v.game",
              {TextArray(pool_games), NumberArray(pool_amounts)});
    }
    std::vector<std::string> unused;
    for (const std::string& game : made) {
      if (!changes.pools.count(game)) unused.push_back(game);
    }
    if (!unused.empty()) db.Exec("DELETE FROM jackpots WHERE game = ANY($1::text[])", {TextArray(unused)});
    // Games added above but not registered by the settlement (their requests were refused).
    std::vector<std::string> unregistered;
    const std::set<std::string> registered(changes.new_games.begin(), changes.new_games.end());
    for (const std::string& game : added) {
      if (!registered.count(game)) unregistered.push_back(game);
    }
    if (!unregistered.empty()) db.Exec("DELETE FROM games WHERE game = ANY($1::text[])", {TextArray(unregistered)});
    if (!changes.new_games.empty()) {
      db.Exec("UPDATE totals SET games = games + $1 WHERE id = 1",
              {Number(static_cast<std::int64_t>(changes.new_games.size()))});
    }
    WriteBuckets(db, changes.buckets);
    for (const auto& [table, from] : {std::pair{"jackpot_contributions", &changes.contributed_us},
                                      std::pair{"jackpot_claims", &changes.claimed_us}}) {
      if (from->empty()) continue;
      std::vector<std::string> g, c;
      std::vector<std::int64_t> at;
      for (const auto& [who, when] : *from) {
        g.push_back(who.first);
        c.push_back(who.second);
        at.push_back(when);
      }
      const std::string sql = std::string("INSERT INTO ") + table +
                              " (game, client, at_us) SELECT * FROM unnest($1::text[], $2::text[], $3::bigint[]) "
                              "ON CONFLICT (game, client) DO UPDATE SET at_us = EXCLUDED.at_us";
      db.Exec(sql.c_str(), {TextArray(g), TextArray(c), NumberArray(at)});
    }
    db.Script("COMMIT");
    return std::move(changes.answers);
  } catch (...) {
    // The connection may be broken or inside an aborted transaction: the next group opens anew.
    jackpot_db_.reset();
    throw;
  }
}

void PgStorage::Housekeep(std::int64_t now_us) {
  if (now_us - last_prune_us_ < kPruneEveryUs && now_us >= last_prune_us_) return;
  last_prune_us_ = now_us;
  const std::int64_t window_us = std::chrono::duration_cast<std::chrono::microseconds>(policy_.claims.window).count();
  const std::int64_t interval_us =
      std::chrono::duration_cast<std::chrono::microseconds>(policy_.claims.interval).count();
  const struct {
    const char* sql;
    std::int64_t before;
  } steps[] = {
      {"DELETE FROM rate_buckets WHERE key IN (SELECT key FROM rate_buckets WHERE full_us < $1 LIMIT $2 "
       "FOR UPDATE SKIP LOCKED)",
       now_us},
      {"DELETE FROM jackpot_contributions WHERE (game, client) IN (SELECT game, client FROM jackpot_contributions "
       "WHERE at_us < $1 LIMIT $2 FOR UPDATE SKIP LOCKED)",
       now_us - window_us},
      {"DELETE FROM jackpot_claims WHERE (game, client) IN (SELECT game, client FROM jackpot_claims "
       "WHERE at_us < $1 LIMIT $2 FOR UPDATE SKIP LOCKED)",
       now_us - interval_us},
  };
  for (const auto& step : steps) {
    for (;;) {
      const int deleted = WithConnection(pool_, [&](Connection& db) {
        return Connection::Changed(db.Exec(step.sql, {Number(step.before), Number(kPruneChunk)}));
      });
      if (deleted < kPruneChunk) break;
    }
  }
}

}  // namespace server
