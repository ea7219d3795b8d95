#include "pg_storage.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>

#include "jackpot_pool.h"
#include "rank_buckets.h"

namespace server {
namespace {

// Database sessions per server; requests beyond that wait their turn.
constexpr std::size_t kMaxConnections = 32;
constexpr const char* kConnectTimeoutSeconds = "10";

// Serialises schema creation among servers starting at the same time (an arbitrary key).
constexpr const char* kSchema = R"sql(
BEGIN;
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
COMMIT;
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
Param Bytes(std::string_view bytes) { return {std::string(bytes), true}; }

std::int64_t ToInt64(const char* text) {
  std::int64_t value = 0;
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

// Runs `body` on a pooled connection; a connection that saw a failure is closed, not reused
// (it may be broken or stuck in an aborted transaction).
template <class Body>
auto WithConnection(ConnectionPool<PgStorage::Connection>& pool, Body&& body) {
  auto db = pool.Acquire();
  try {
    return body(*db);
  } catch (...) {
    db.Discard();
    throw;
  }
}

}  // namespace

PgStorage::PgStorage(std::string url)
    : url_(std::move(url)),
      pool_([this] { return std::make_unique<Connection>(url_); }, kMaxConnections) {
  WithConnection(pool_, [](Connection& db) { db.Script(kSchema); });
  WithConnection(pool_, [](Connection& db) {
    // One transaction under the schema's lock: the ranges and the trigger come with their counts.
    const std::string script = std::string("BEGIN; SELECT pg_advisory_xact_lock(7215320911);") + kRankCountsSchema +
                               "INSERT INTO rank_bounds (bucket, lower, upper) VALUES " + RankBucketRows() +
                               " ON CONFLICT DO NOTHING;" + kRankCountsFill + "COMMIT;";
    db.Script(script.c_str());
  });
}

PgStorage::~PgStorage() = default;

void PgStorage::SavePlayer(const PlayerRecord& r) {
  WithConnection(pool_, [&](Connection& db) {
    db.Exec(
        "INSERT INTO players (game, device, name, exp, level, credit, avatar) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7) "
        "ON CONFLICT (game, device) DO UPDATE SET name = EXCLUDED.name, exp = EXCLUDED.exp, "
        "level = EXCLUDED.level, credit = EXCLUDED.credit, avatar = EXCLUDED.avatar",
        {Text(r.game), Text(r.device), Text(r.name), Number(r.exp), Number(r.level),
         Text(r.credit), Text(r.avatar)});
  });
}

std::vector<RankedPlayer> PgStorage::Ranking(std::string_view game, std::string_view device,
                                             int top) {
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
    const int count = PQntuples(result.get());
    for (int i = 0; i < count; ++i) {
      RankedPlayer row;
      row.player.game = std::string(game);
      row.player.device = PQgetvalue(result.get(), i, 0);
      row.player.name = PQgetvalue(result.get(), i, 1);
      row.player.exp = ToInt64(PQgetvalue(result.get(), i, 2));
      row.player.level = static_cast<std::int32_t>(ToInt64(PQgetvalue(result.get(), i, 3)));
      row.player.credit = PQgetvalue(result.get(), i, 4);
      row.player.avatar = PQgetvalue(result.get(), i, 5);
      row.rank = ToInt64(PQgetvalue(result.get(), i, 6));
      rows.push_back(std::move(row));
    }
    return rows;
  });
}

void PgStorage::SaveAvatar(std::string_view game, std::string_view device,
                           std::string_view jpeg) {
  WithConnection(pool_, [&](Connection& db) {
    db.Exec(
        "INSERT INTO avatars (game, device, jpeg) VALUES ($1, $2, $3) "
        "ON CONFLICT (game, device) DO UPDATE SET jpeg = EXCLUDED.jpeg",
        {Text(game), Text(device), Bytes(jpeg)});
  });
}

std::optional<std::string> PgStorage::LoadAvatar(std::string_view game,
                                                 std::string_view device) {
  return WithConnection(pool_, [&](Connection& db) -> std::optional<std::string> {
    const Result result = db.Exec("SELECT jpeg FROM avatars WHERE game = $1 AND device = $2",
                                  {Text(game), Text(device)}, /*binary_result=*/true);
    if (PQntuples(result.get()) == 0) return std::nullopt;
    return std::string(PQgetvalue(result.get(), 0, 0),
                       static_cast<std::size_t>(PQgetlength(result.get(), 0, 0)));
  });
}

std::int64_t PgStorage::JackpotAmount(std::string_view game, std::int64_t seed) {
  return WithConnection(pool_, [&](Connection& db) {
    const Result result = db.Exec("SELECT pool FROM jackpots WHERE game = $1", {Text(game)});
    return PQntuples(result.get()) == 0 ? seed : ToInt64(PQgetvalue(result.get(), 0, 0));
  });
}

std::vector<std::int64_t> PgStorage::ApplyJackpot(std::span<const JackpotRequest> requests,
                                                  std::int64_t seed) {
  return WithConnection(pool_, [&](Connection& db) {
    // Lock each pool's row once, in name order so that two servers never wait on each other in
    // a cycle; the row lock makes the read-modify-write safe across servers.
    std::map<std::string_view, JackpotPool> pools;
    for (const JackpotRequest& request : requests) pools.emplace(request.game, JackpotPool(seed));
    db.Script("BEGIN");
    for (auto& [game, pool] : pools) {
      const Result row = db.Exec(
          "INSERT INTO jackpots (game, pool) VALUES ($1, $2) "
          "ON CONFLICT (game) DO UPDATE SET pool = jackpots.pool RETURNING pool",
          {Text(game), Number(seed)});
      pool = JackpotPool(seed, ToInt64(PQgetvalue(row.get(), 0, 0)));
    }
    std::vector<std::int64_t> answers;
    answers.reserve(requests.size());
    for (const JackpotRequest& request : requests) {
      answers.push_back(pools.at(request.game).Apply(request.add, request.win));
    }
    for (const auto& [game, pool] : pools) {
      db.Exec("UPDATE jackpots SET pool = $2 WHERE game = $1", {Text(game), Number(pool.Amount())});
    }
    db.Script("COMMIT");
    return answers;
  });
}

}  // namespace server
