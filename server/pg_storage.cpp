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
// The version of each game's top rows (top_ten_cache.h), raised by a trigger in the transaction
// of every change of a record that could change them: the record is, or was, at or ahead of the
// tenth row (the ten is the ranking's top rows).
constexpr const char* kTopVersionsSchema = R"sql(
CREATE TABLE IF NOT EXISTS top_versions (game TEXT PRIMARY KEY, version BIGINT NOT NULL);
CREATE OR REPLACE FUNCTION slots_note_top_change() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  g TEXT := CASE WHEN TG_OP = 'DELETE' THEN OLD.game ELSE NEW.game END;
  t RECORD;
BEGIN
  SELECT p.exp, p.level, p.id INTO t FROM players AS p WHERE p.game = g
    ORDER BY p.exp DESC, p.level DESC, p.id LIMIT 1 OFFSET 9;
  IF FOUND
     AND (TG_OP = 'DELETE' OR NEW.exp < t.exp OR (NEW.exp = t.exp AND (NEW.level < t.level
          OR (NEW.level = t.level AND NEW.id > t.id))))
     AND (TG_OP = 'INSERT' OR OLD.exp < t.exp OR (OLD.exp = t.exp AND (OLD.level < t.level
          OR (OLD.level = t.level AND OLD.id > t.id)))) THEN
    RETURN NULL;  -- behind the tenth row, before and after
  END IF;
  INSERT INTO top_versions AS v (game, version) VALUES (g, 1)
    ON CONFLICT (game) DO UPDATE SET version = v.version + 1;
  RETURN NULL;
END $$;
CREATE OR REPLACE TRIGGER players_top_changed AFTER INSERT OR DELETE OR UPDATE ON players
  FOR EACH ROW EXECUTE FUNCTION slots_note_top_change();
)sql";
constexpr const char* kRankCountsFill = R"sql(
INSERT INTO rank_counts (game, bucket, players)
  SELECT game, slots_rank_bucket(exp), COUNT(*) FROM players
  WHERE NOT EXISTS (SELECT 1 FROM rank_counts) GROUP BY 1, 2;
)sql";

// The ranking posts of one group, saved in order by one statement (one round trip, one
// transaction): each pays its rate charges and creates or replaces its record, or is refused
// with nothing changed. Answers a row for each post in order: its outcome (0 saved, 1 over a
// rate, 2 over the device's games, 3 over the game's players, 4 over the games, 5 over the
// players in all) and, over a rate, the seconds until a token is back. Every row the group may
// change is locked first, in the order every writer takes (rate buckets by key, records by game
// and device, the devices of new records, the games they join, the totals), so that two servers
// never wait for each other in a cycle.
constexpr const char* kSaveRecordsFunction = R"sql(
CREATE OR REPLACE FUNCTION slots_save_records(
  w_games TEXT[], w_devices TEXT[], w_names TEXT[], w_exps BIGINT[], w_levels INTEGER[], w_credits TEXT[],
  w_avatars TEXT[], c_of INTEGER[], c_keys TEXT[], c_rates DOUBLE PRECISION[], c_bursts DOUBLE PRECISION[],
  now_us BIGINT, q_games_per_device BIGINT, q_players_per_game BIGINT, q_games BIGINT, q_players BIGINT)
RETURNS TABLE (outcome INTEGER, retry_after BIGINT) LANGUAGE plpgsql AS $$
DECLARE
  n INTEGER := COALESCE(array_length(w_games, 1), 0);
  m INTEGER := COALESCE(array_length(c_keys, 1), 0);
  v_tokens DOUBLE PRECISION[];
  v_at BIGINT[];
  v_t DOUBLE PRECISION;
  v_a BIGINT;
  v_count BIGINT;
  v_added BOOLEAN;
  v_fresh BOOLEAN;
BEGIN
  INSERT INTO rate_buckets AS b (key, tokens, at_us, full_us)
    SELECT DISTINCT ON (k) k, burst, now_us, now_us FROM unnest(c_keys, c_bursts) AS c(k, burst) ORDER BY k
    ON CONFLICT (key) DO UPDATE SET key = b.key;
  PERFORM 1 FROM players AS p JOIN unnest(w_games, w_devices) AS w(game, device)
    ON p.game = w.game AND p.device = w.device ORDER BY p.game, p.device FOR UPDATE OF p;
  PERFORM pg_advisory_xact_lock(h) FROM (
    SELECT DISTINCT hashtext(w.device) AS h FROM unnest(w_games, w_devices) AS w(game, device)
    WHERE NOT EXISTS (SELECT 1 FROM players AS p WHERE p.game = w.game AND p.device = w.device) ORDER BY 1) AS d;
  PERFORM 1 FROM games AS g WHERE g.game IN (
    SELECT w.game FROM unnest(w_games, w_devices) AS w(game, device)
    WHERE NOT EXISTS (SELECT 1 FROM players AS p WHERE p.game = w.game AND p.device = w.device))
    ORDER BY g.game FOR UPDATE;
  FOR i IN 1..n LOOP
    outcome := 0;
    retry_after := 0;
    FOR j IN 1..m LOOP
      CONTINUE WHEN c_of[j] <> i;
      SELECT b.tokens, b.at_us INTO v_t, v_a FROM rate_buckets AS b WHERE b.key = c_keys[j];
      v_t := LEAST(c_bursts[j], v_t + GREATEST(0, now_us - v_a)::DOUBLE PRECISION / 1e6 * c_rates[j]);
      v_a := GREATEST(now_us, v_a);
      IF v_t < 1 THEN
        outcome := 1;
        retry_after := CASE WHEN c_rates[j] <= 0 THEN 86400 ELSE GREATEST(1, CEIL((1 - v_t) / c_rates[j])::BIGINT) END;
        EXIT;
      END IF;
      v_tokens[j] := v_t - 1;
      v_at[j] := v_a;
    END LOOP;
    IF outcome = 0 THEN
      UPDATE players AS p SET name = w_names[i], exp = w_exps[i], level = w_levels[i], credit = w_credits[i],
        avatar = w_avatars[i] WHERE p.game = w_games[i] AND p.device = w_devices[i];
      IF NOT FOUND THEN
        SELECT COUNT(*) INTO v_count FROM players AS p WHERE p.device = w_devices[i];
        IF v_count >= q_games_per_device THEN
          outcome := 2;
        ELSE
          INSERT INTO games (game) VALUES (w_games[i]) ON CONFLICT (game) DO NOTHING;
          v_added := FOUND;
          IF v_added THEN
            UPDATE totals AS t SET games = t.games + 1 WHERE t.id = 1 AND t.games < q_games;
            IF NOT FOUND THEN
              outcome := 4;
              DELETE FROM games AS g WHERE g.game = w_games[i];
            END IF;
          END IF;
          IF outcome = 0 THEN
            SELECT g.players INTO v_count FROM games AS g WHERE g.game = w_games[i] FOR UPDATE;
            IF v_count >= q_players_per_game THEN
              outcome := 3;
            ELSE
              SELECT t.players INTO v_count FROM totals AS t WHERE t.id = 1 FOR UPDATE;
              IF v_count >= q_players THEN outcome := 5; END IF;
            END IF;
            IF outcome <> 0 AND v_added THEN
              DELETE FROM games AS g WHERE g.game = w_games[i];
              UPDATE totals AS t SET games = t.games - 1 WHERE t.id = 1;
            END IF;
          END IF;
          IF outcome = 0 THEN
            UPDATE games AS g SET players = g.players + 1 WHERE g.game = w_games[i];
            UPDATE totals AS t SET players = t.players + 1 WHERE t.id = 1;
            INSERT INTO players AS p (game, device, name, exp, level, credit, avatar)
              VALUES (w_games[i], w_devices[i], w_names[i], w_exps[i], w_levels[i], w_credits[i], w_avatars[i])
              ON CONFLICT (game, device) DO UPDATE SET name = EXCLUDED.name, exp = EXCLUDED.exp,
                level = EXCLUDED.level, credit = EXCLUDED.credit, avatar = EXCLUDED.avatar
              RETURNING (p.xmax = 0) INTO v_fresh;
            IF NOT v_fresh THEN
              -- Another server registered this record meanwhile: it was counted there.
              UPDATE games AS g SET players = g.players - 1 WHERE g.game = w_games[i];
              UPDATE totals AS t SET players = t.players - 1 WHERE t.id = 1;
            END IF;
          END IF;
        END IF;
      END IF;
    END IF;
    IF outcome = 0 THEN
      FOR j IN 1..m LOOP
        CONTINUE WHEN c_of[j] <> i;
        UPDATE rate_buckets AS b SET tokens = v_tokens[j], at_us = v_at[j],
          full_us = v_at[j] + CASE WHEN c_rates[j] <= 0 THEN 86400000000
                                   ELSE CEIL(GREATEST(0, c_bursts[j] - v_tokens[j]) / c_rates[j] * 1e6)::BIGINT END
          WHERE b.key = c_keys[j];
      END LOOP;
    END IF;
    RETURN NEXT;
  END LOOP;
END $$;
)sql";

// One group of jackpot requests settled in order by one statement (one round trip, one
// transaction), by the rules of SettleJackpotBatch (jackpot_batch.h), which the SQLite back-end
// runs itself: rates, claim rules, the games quota, then the pool. Request i names its pool
// r_games[i], adds r_adds[i], claims when r_wins[i], comes from r_clients[i], and is charged to
// the bucket r_keys[i] (empty: no charge) refilled by r_rates[i] and r_bursts[i] (every jackpot
// request of an address shares one rule). Answers a row for each request in order: the amount
// (the pool after it, or what a claim paid), the outcome (0 settled, 1 over its rate, 2 no
// contribution in the claim window, 3 paid within the claim interval, 4 over the games quota)
// and, for the 429s, the seconds until trying again may succeed. Rows are locked in the order
// every writer takes: the pools by name (a pool that did not exist is made, with the seed, to be
// locked too, and removed again unless the group changed it), the buckets by key, then the new
// games and the totals.
constexpr const char* kApplyJackpotFunction = R"sql(
CREATE OR REPLACE FUNCTION slots_apply_jackpot(
  r_games TEXT[], r_adds BIGINT[], r_wins BOOLEAN[], r_clients TEXT[], r_keys TEXT[], r_rates DOUBLE PRECISION[],
  r_bursts DOUBLE PRECISION[], seed BIGINT, now_us BIGINT, window_us BIGINT, interval_us BIGINT, q_games BIGINT)
RETURNS TABLE (amount BIGINT, outcome INTEGER, retry_after BIGINT) LANGUAGE plpgsql AS $$
DECLARE
  n INTEGER := COALESCE(array_length(r_games, 1), 0);
  -- The group's pools, sorted by name; g_of[i] is request i's.
  g_names TEXT[]; g_pools BIGINT[]; g_made BOOLEAN[]; g_known BOOLEAN[]; g_added BOOLEAN[];
  g_changed BOOLEAN[]; g_of INTEGER[];
  -- Its buckets, sorted by key; k_of[i] is request i's (NULL: not charged).
  k_names TEXT[]; k_tokens DOUBLE PRECISION[]; k_at BIGINT[]; k_full BIGINT[]; k_used BOOLEAN[]; k_of INTEGER[];
  -- Its (pool, address) pairs with their last contribution and paid claim; w_of[i] is request i's.
  w_games TEXT[]; w_clients TEXT[]; w_contributed BIGINT[]; w_claimed BIGINT[]; w_contributes BOOLEAN[];
  w_claims BOOLEAN[]; w_of INTEGER[];
  games_in_all BIGINT := 0;
  new_games BIGINT := 0;
  gi INTEGER; ki INTEGER; wi INTEGER;
  t DOUBLE PRECISION; a BIGINT; p BIGINT; changes BOOLEAN;
BEGIN
  IF n = 0 THEN RETURN; END IF;
  WITH made AS (
    INSERT INTO jackpots AS j (game, pool) SELECT DISTINCT g, seed FROM unnest(r_games) AS g ORDER BY g
    ON CONFLICT (game) DO UPDATE SET pool = j.pool RETURNING j.game, j.pool, (j.xmax = 0) AS fresh)
  SELECT array_agg(m.game ORDER BY m.game), array_agg(m.pool ORDER BY m.game), array_agg(m.fresh ORDER BY m.game),
         array_agg(EXISTS (SELECT 1 FROM games AS x WHERE x.game = m.game) ORDER BY m.game)
    INTO g_names, g_pools, g_made, g_known FROM made AS m;
  SELECT array_agg(x.i::INTEGER ORDER BY r.o) INTO g_of
    FROM unnest(r_games) WITH ORDINALITY AS r(g, o) JOIN unnest(g_names) WITH ORDINALITY AS x(g, i) ON x.g = r.g;
  g_added := array_fill(false, ARRAY[COALESCE(array_length(g_names, 1), 0)]);
  g_changed := g_added;

  WITH locked AS (
    INSERT INTO rate_buckets AS b (key, tokens, at_us, full_us)
      SELECT k, MAX(burst), now_us, now_us FROM unnest(r_keys, r_bursts) AS c(k, burst) WHERE k <> '' GROUP BY k ORDER BY k
      ON CONFLICT (key) DO UPDATE SET key = b.key RETURNING b.key, b.tokens, b.at_us)
  SELECT array_agg(l.key ORDER BY l.key), array_agg(l.tokens ORDER BY l.key), array_agg(l.at_us ORDER BY l.key)
    INTO k_names, k_tokens, k_at FROM locked AS l;
  SELECT array_agg(x.i::INTEGER ORDER BY r.o) INTO k_of
    FROM unnest(r_keys) WITH ORDINALITY AS r(k, o) LEFT JOIN unnest(k_names) WITH ORDINALITY AS x(k, i) ON x.k = r.k;
  k_used := array_fill(false, ARRAY[COALESCE(array_length(k_names, 1), 0)]);
  k_full := array_fill(0::BIGINT, ARRAY[COALESCE(array_length(k_names, 1), 0)]);

  WITH pairs AS (SELECT DISTINCT g, c FROM unnest(r_games, r_clients) AS r(g, c))
  SELECT array_agg(w.g ORDER BY w.g, w.c), array_agg(w.c ORDER BY w.g, w.c),
         array_agg(tc.at_us ORDER BY w.g, w.c), array_agg(tp.at_us ORDER BY w.g, w.c)
    INTO w_games, w_clients, w_contributed, w_claimed
    FROM pairs AS w
    LEFT JOIN jackpot_contributions AS tc ON tc.game = w.g AND tc.client = w.c
    LEFT JOIN jackpot_claims AS tp ON tp.game = w.g AND tp.client = w.c;
  SELECT array_agg(x.i::INTEGER ORDER BY r.o) INTO w_of
    FROM unnest(r_games, r_clients) WITH ORDINALITY AS r(g, c, o)
    JOIN unnest(w_games, w_clients) WITH ORDINALITY AS x(g, c, i) ON x.g = r.g AND x.c = r.c;
  w_contributes := array_fill(false, ARRAY[COALESCE(array_length(w_games, 1), 0)]);
  w_claims := w_contributes;

  -- New games are added, and counted, under the totals row's lock.
  IF false = ANY (g_known) THEN
    FOR gi IN 1..array_length(g_names, 1) LOOP
      CONTINUE WHEN g_known[gi];
      INSERT INTO games (game) VALUES (g_names[gi]) ON CONFLICT (game) DO NOTHING;
      IF FOUND THEN
        g_added[gi] := true;
        g_known[gi] := false;
      ELSE
        g_known[gi] := true;  -- registered by another server meanwhile
      END IF;
    END LOOP;
    SELECT x.games INTO games_in_all FROM totals AS x WHERE x.id = 1 FOR UPDATE;
    games_in_all := COALESCE(games_in_all, 0);
  END IF;

  FOR i IN 1..n LOOP
    amount := 0;
    outcome := 0;
    retry_after := 0;
    gi := g_of[i];
    ki := k_of[i];
    wi := w_of[i];
    IF ki IS NOT NULL THEN
      t := LEAST(r_bursts[i], k_tokens[ki] + GREATEST(0, now_us - k_at[ki])::DOUBLE PRECISION / 1e6 * r_rates[i]);
      a := GREATEST(now_us, k_at[ki]);
      IF t < 1 THEN
        outcome := 1;
        retry_after := CASE WHEN r_rates[i] <= 0 THEN 86400 ELSE GREATEST(1, CEIL((1 - t) / r_rates[i])::BIGINT) END;
        RETURN NEXT;
        CONTINUE;
      END IF;
      k_tokens[ki] := t - 1;
      k_at[ki] := a;
      k_used[ki] := true;
      k_full[ki] := a + CASE WHEN r_rates[i] <= 0 THEN 86400000000
                             ELSE CEIL(GREATEST(0, r_bursts[i] - (t - 1)) / r_rates[i] * 1e6)::BIGINT END;
    END IF;
    IF r_wins[i] THEN
      IF w_contributed[wi] IS NULL OR w_contributed[wi] < now_us - window_us THEN
        outcome := 2;
        RETURN NEXT;
        CONTINUE;
      END IF;
      IF w_claimed[wi] IS NOT NULL AND interval_us > 0 AND w_claimed[wi] > now_us - interval_us THEN
        outcome := 3;
        retry_after := (w_claimed[wi] + interval_us - now_us + 999999) / 1000000;
        RETURN NEXT;
        CONTINUE;
      END IF;
    END IF;
    changes := r_adds[i] > 0 OR r_wins[i];
    IF changes AND NOT g_known[gi] THEN
      IF games_in_all + new_games >= q_games THEN
        outcome := 4;
        RETURN NEXT;
        CONTINUE;
      END IF;
      g_known[gi] := true;
      new_games := new_games + 1;
    END IF;
    -- The pool stops at the largest 64-bit value; a claim pays all of it and refills it.
    p := CASE WHEN g_pools[gi] > 9223372036854775807 - r_adds[i] THEN 9223372036854775807 ELSE g_pools[gi] + r_adds[i] END;
    amount := p;
    IF r_wins[i] THEN p := seed; END IF;
    g_pools[gi] := p;
    IF changes THEN g_changed[gi] := true; END IF;
    IF r_adds[i] > 0 THEN
      w_contributed[wi] := now_us;
      w_contributes[wi] := true;
    END IF;
    IF r_wins[i] THEN
      w_claimed[wi] := now_us;
      w_claims[wi] := true;
    END IF;
    RETURN NEXT;
  END LOOP;

  UPDATE jackpots AS j SET pool = v.pool FROM unnest(g_names, g_pools, g_changed) AS v(game, pool, changed)
    WHERE v.changed AND j.game = v.game;
  DELETE FROM jackpots AS j USING unnest(g_names, g_made, g_changed) AS v(game, made, changed)
    WHERE v.made AND NOT v.changed AND j.game = v.game;
  -- Games added above whose requests were all refused are not registered.
  DELETE FROM games AS x USING unnest(g_names, g_added, g_known) AS v(game, added, known)
    WHERE v.added AND NOT v.known AND x.game = v.game;
  IF new_games > 0 THEN UPDATE totals AS x SET games = x.games + new_games WHERE x.id = 1; END IF;
  UPDATE rate_buckets AS b SET tokens = v.tokens, at_us = v.at_us, full_us = v.full_us
    FROM unnest(k_names, k_tokens, k_at, k_full, k_used) AS v(key, tokens, at_us, full_us, used)
    WHERE v.used AND b.key = v.key;
  INSERT INTO jackpot_contributions AS x (game, client, at_us)
    SELECT v.game, v.client, v.at_us FROM unnest(w_games, w_clients, w_contributed, w_contributes) AS v(game, client, at_us, noted)
    WHERE v.noted ORDER BY v.game, v.client
    ON CONFLICT (game, client) DO UPDATE SET at_us = EXCLUDED.at_us;
  INSERT INTO jackpot_claims AS x (game, client, at_us)
    SELECT v.game, v.client, v.at_us FROM unnest(w_games, w_clients, w_claimed, w_claims) AS v(game, client, at_us, noted)
    WHERE v.noted ORDER BY v.game, v.client
    ON CONFLICT (game, client) DO UPDATE SET at_us = EXCLUDED.at_us;
END $$;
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

// One statement with its parameters.
struct Statement {
  std::string sql;
  std::vector<Param> params;
};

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

  // The parameters of one statement as libpq takes them: values, lengths and formats side by side.
  struct BoundParams {
    explicit BoundParams(const std::vector<Param>& params) {
      values.reserve(params.size());
      lengths.reserve(params.size());
      formats.reserve(params.size());
      for (const Param& p : params) {
        values.push_back(p.value.c_str());
        lengths.push_back(static_cast<int>(p.value.size()));
        formats.push_back(p.binary ? 1 : 0);
      }
    }
    int count() const { return static_cast<int>(values.size()); }
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
  };

  // Runs `sql` (several statements allowed, no parameters).
  void Script(const char* sql) { Check(Result(PQexec(conn_, sql))); }

  // Runs one statement with bound parameters; `binary_result` asks for raw column bytes.
  Result Exec(const char* sql, const std::vector<Param>& params, bool binary_result = false) {
    const BoundParams bound(params);
    return Check(Result(PQexecParams(conn_, sql, bound.count(), nullptr, bound.values.data(), bound.lengths.data(),
                                     bound.formats.data(), binary_result ? 1 : 0)));
  }

  // Runs one statement with bound parameters, prepared on this connection the first time it
  // runs: a statement run on every request is not planned again each time (the ranking read's
  // plan took longer than running it).
  Result ExecPrepared(const char* sql, const std::vector<Param>& params) {
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
      const std::string name = "slots_" + std::to_string(prepared_.size());
      Check(Result(PQprepare(conn_, name.c_str(), sql, static_cast<int>(params.size()), nullptr)));
      it = prepared_.emplace(sql, name).first;
    }
    const BoundParams bound(params);
    return Check(Result(PQexecPrepared(conn_, it->second.c_str(), bound.count(), bound.values.data(),
                                       bound.lengths.data(), bound.formats.data(), 0)));
  }

  // The rows a statement returned.
  static int Rows(const Result& result) { return PQntuples(result.get()); }
  // The rows a statement without RETURNING changed.
  static int Changed(const Result& result) { return std::atoi(PQcmdTuples(result.get())); }
  static const char* Value(const Result& result, int row, int column) {
    return PQgetvalue(result.get(), row, column);
  }
  // Whether the last failed statement lost a deadlock or a serialization conflict against
  // another transaction (it was rolled back whole and may be run again).
  bool LostToAnotherWriter() const { return last_state_ == "40P01" || last_state_ == "40001"; }

 private:
  Result Check(Result result) {
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
      last_state_ = state ? state : "";
      throw StorageError(std::string("PostgreSQL: ") +
                         (result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn_)));
    }
    return result;
  }

  PGconn* conn_ = nullptr;
  std::string last_state_;  // SQLSTATE of the last failure
  std::map<const char*, std::string> prepared_;  // statement text (a constant's address) to its name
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

// The statement that locks the buckets of `keys` (sorted, distinct), creating full ones for new
// keys, and returns their stored state (BucketsOf reads it).
Statement LockBucketsStatement(const std::vector<std::string>& keys, double burst, std::int64_t now_us) {
  return {"INSERT INTO rate_buckets AS b (key, tokens, at_us, full_us) "
          "SELECT k, $2, $3, $3 FROM unnest($1::text[]) AS k ORDER BY k "
          "ON CONFLICT (key) DO UPDATE SET key = b.key RETURNING key, tokens, at_us",
          {TextArray(keys), Real(burst), Number(now_us)}};
}

std::map<std::string, BucketState> BucketsOf(const Result& rows) {
  std::map<std::string, BucketState> buckets;
  for (int i = 0; i < Connection::Rows(rows); ++i) {
    buckets[Connection::Value(rows, i, 0)] =
        BucketState{ToDouble(Connection::Value(rows, i, 1)), ToInt64(Connection::Value(rows, i, 2))};
  }
  return buckets;
}

std::map<std::string, BucketState> LockBuckets(Connection& db, const std::vector<std::string>& keys, double burst,
                                               std::int64_t now_us) {
  if (keys.empty()) return {};
  const Statement lock = LockBucketsStatement(keys, burst, now_us);
  return BucketsOf(db.Exec(lock.sql.c_str(), lock.params));
}

// The statement that writes `writes` back (nothing when there are none).
std::optional<Statement> WriteBucketsStatement(const std::map<std::string, BucketWrite>& writes) {
  if (writes.empty()) return std::nullopt;
  std::vector<std::string> keys;
  std::vector<double> tokens;
  std::vector<std::int64_t> at, full;
  for (const auto& [key, write] : writes) {
    keys.push_back(key);
    tokens.push_back(write.state.tokens);
    at.push_back(write.state.at_us);
    full.push_back(write.full_us);
  }
  return Statement{"UPDATE rate_buckets b SET tokens = v.tokens, at_us = v.at_us, full_us = v.full_us "
                   "FROM unnest($1::text[], $2::float8[], $3::bigint[], $4::bigint[]) AS v(key, tokens, at_us, full_us) "
                   "WHERE b.key = v.key",
                   {TextArray(keys), RealArray(tokens), NumberArray(at), NumberArray(full)}};
}

void WriteBuckets(Connection& db, const std::map<std::string, BucketWrite>& writes) {
  if (const auto write = WriteBucketsStatement(writes)) db.Exec(write->sql.c_str(), write->params);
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
      pool_([this] { return std::make_unique<Connection>(url_); }, kMaxConnections),
      prune_(policy.claims) {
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
                               " ON CONFLICT DO NOTHING;" + kRankCountsFill + kTopVersionsSchema +
                               kSaveRecordsFunction + kApplyJackpotFunction + "COMMIT;";
    db.Script(script.c_str());
  });
  jackpot_db_ = std::make_unique<Connection>(url_);
}

PgStorage::~PgStorage() = default;

std::vector<std::optional<Refusal>> PgStorage::SavePlayers(std::span<const RecordWrite> writes,
                                                          std::int64_t now_us) {
  std::vector<std::string> games, devices, names, credits, avatars, keys;
  std::vector<std::int64_t> exps, levels, owners;
  std::vector<double> rates, bursts;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const PlayerRecord& r = writes[i].record;
    games.push_back(r.game);
    devices.push_back(r.device);
    names.push_back(r.name);
    exps.push_back(r.exp);
    levels.push_back(r.level);
    credits.push_back(r.credit);
    avatars.push_back(r.avatar);
    for (const RateCharge& charge : writes[i].charges) {
      if (charge.key.empty() || !charge.rule.limited()) continue;
      owners.push_back(static_cast<std::int64_t>(i) + 1);
      keys.push_back(charge.key);
      rates.push_back(charge.rule.per_second);
      bursts.push_back(charge.rule.burst);
    }
  }
  const Quotas& q = policy_.quotas;
  const std::vector<Param> params{TextArray(games),   TextArray(devices),   TextArray(names),
                                  NumberArray(exps),  NumberArray(levels),  TextArray(credits),
                                  TextArray(avatars), NumberArray(owners),  TextArray(keys),
                                  RealArray(rates),   RealArray(bursts),    Number(now_us),
                                  Number(q.games_per_device), Number(q.players_per_game), Number(q.games),
                                  Number(q.players)};
  return WithConnection(pool_, [&](Connection& db) {
    // One statement, so one transaction: a failure saves nothing, and a group that lost a
    // deadlock against another server (rolled back whole) is simply run again.
    Result result;
    for (int attempt = 1;; ++attempt) {
      try {
        result = db.Exec(
            "SELECT outcome, retry_after FROM slots_save_records($1::text[], $2::text[], $3::text[], $4::bigint[], "
            "$5::integer[], $6::text[], $7::text[], $8::integer[], $9::text[], $10::float8[], $11::float8[], $12, $13, "
            "$14, $15, $16)",
            params);
        break;
      } catch (const StorageError&) {
        if (attempt >= 3 || !db.LostToAnotherWriter()) throw;
      }
    }
    if (Connection::Rows(result) != static_cast<int>(writes.size())) throw StorageError("PostgreSQL: lost outcomes");
    std::vector<std::optional<Refusal>> outcomes;
    for (int i = 0; i < Connection::Rows(result); ++i) {
      const std::int64_t outcome = ToInt64(Connection::Value(result, i, 0));
      switch (outcome) {
        case 0: outcomes.emplace_back(); break;
        case 1:
          outcomes.push_back(Refusal{429, "too many requests: try again later", ToInt64(Connection::Value(result, i, 1))});
          break;
        case 2:
          outcomes.push_back(OverQuota("a device keeps records in at most " + std::to_string(q.games_per_device) + " games"));
          break;
        case 3:
          outcomes.push_back(OverQuota("a game keeps at most " + std::to_string(q.players_per_game) + " players"));
          break;
        case 4: outcomes.push_back(OverQuota("the server keeps at most " + std::to_string(q.games) + " games")); break;
        case 5: outcomes.push_back(OverQuota("the server keeps at most " + std::to_string(q.players) + " players")); break;
        default: throw StorageError("PostgreSQL: unknown outcome of a record");
      }
    }
    return outcomes;
  });
}

namespace {

// The ranking read (PgStorage::ReadRanking): $1 game, $2 top rows, $3 device, $4 the kept version.
constexpr const char* kRankingQuery = R"sql(
WITH v AS (
  SELECT COALESCE((SELECT version FROM top_versions WHERE game = $1), -1) AS version
), top AS (
  SELECT id, device, name, exp, level, credit, avatar FROM players
  WHERE game = $1 AND $4 <> (SELECT version FROM v)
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
SELECT 0, version, NULL, NULL, NULL, NULL, NULL, NULL FROM v
UNION ALL
(SELECT 1, ROW_NUMBER() OVER (ORDER BY exp DESC, level DESC, id), device, name, exp, level, credit, avatar FROM top
 ORDER BY 2)
UNION ALL
SELECT 2, place, device, name, exp, level, credit, avatar FROM me
)sql";

}  // namespace

RankingView PgStorage::ReadRanking(std::string_view game, std::string_view device, int top) {
  return WithConnection(pool_, [&](Connection& db) {
    // The version of the top rows, the top rows unless the cache holds them at that version, and
    // the asker's own row wherever it ranks: one statement, so one snapshot and one round trip.
    // The top rows are the first entries of players_by_rank. The asker's rank adds the counts of
    // the ranges of experience above its own (rank_counts) and the players ahead of it in its own
    // range (index-only scans of players_by_rank): neither reads the other players' records nor
    // grows with the number of players ahead beyond those of one range.
    return top_cache_.Read(game, top, [&](std::int64_t cached_version, const RankingRow& row) {
      const Result result = db.ExecPrepared(kRankingQuery, {Text(game), Number(top), Text(device), Number(cached_version)});
      const int count = Connection::Rows(result);
      for (int i = 0; i < count; ++i) {
        RankedPlayer player;
        player.player.game = std::string(game);
        player.rank = ToInt64(Connection::Value(result, i, 1));
        const int kind = static_cast<int>(ToInt64(Connection::Value(result, i, 0)));
        if (kind != 0) {
          player.player.device = Connection::Value(result, i, 2);
          player.player.name = Connection::Value(result, i, 3);
          player.player.exp = ToInt64(Connection::Value(result, i, 4));
          player.player.level = static_cast<std::int32_t>(ToInt64(Connection::Value(result, i, 5)));
          player.player.credit = Connection::Value(result, i, 6);
          player.player.avatar = Connection::Value(result, i, 7);
        }
        row(kind, std::move(player));
      }
    });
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
      if (Connection::Rows(inserted) == 0) return Refusal{503, "avatar uploaded twice at once: try again", 1, "upload_conflict"};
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
  std::vector<std::string> games, clients, keys;
  std::vector<std::int64_t> adds, wins;
  std::vector<double> rates, bursts;
  for (const JackpotRequest& r : requests) {
    games.push_back(r.game);
    adds.push_back(r.add);
    wins.push_back(r.win ? 1 : 0);
    clients.push_back(r.client);
    const bool charged = !r.rate.key.empty() && r.rate.rule.limited();
    keys.push_back(charged ? r.rate.key : std::string());
    rates.push_back(r.rate.rule.per_second);
    bursts.push_back(r.rate.rule.burst);
  }
  using std::chrono::microseconds;
  const std::int64_t window_us = std::chrono::duration_cast<microseconds>(policy_.claims.window).count();
  const std::int64_t interval_us = std::chrono::duration_cast<microseconds>(policy_.claims.interval).count();
  try {
    // The whole group in one statement, so one round trip and one transaction, committed (and
    // synced) before it returns.
    const Result result = db.ExecPrepared(
        "SELECT amount, outcome, retry_after FROM slots_apply_jackpot($1::text[], $2::bigint[], "
        "$3::integer[]::boolean[], $4::text[], $5::text[], $6::float8[], $7::float8[], $8, $9, $10, $11, $12)",
        {TextArray(games), NumberArray(adds), NumberArray(wins), TextArray(clients), TextArray(keys), RealArray(rates),
         RealArray(bursts), Number(seed), Number(now_us), Number(window_us), Number(interval_us),
         Number(policy_.quotas.games)});
    if (Connection::Rows(result) != static_cast<int>(requests.size())) throw StorageError("PostgreSQL: lost answers");
    std::vector<JackpotAnswer> answers(requests.size());
    for (int i = 0; i < Connection::Rows(result); ++i) {
      JackpotAnswer& answer = answers[static_cast<std::size_t>(i)];
      const std::int64_t retry_after = ToInt64(Connection::Value(result, i, 2));
      switch (ToInt64(Connection::Value(result, i, 1))) {
        case 0: answer.amount = ToInt64(Connection::Value(result, i, 0)); break;
        case 1: answer.refusal = JackpotRefusal(JackpotRefused::kRate, policy_, retry_after); break;
        case 2: answer.refusal = JackpotRefusal(JackpotRefused::kClaimWindow, policy_); break;
        case 3: answer.refusal = JackpotRefusal(JackpotRefused::kClaimInterval, policy_, retry_after); break;
        case 4: answer.refusal = JackpotRefusal(JackpotRefused::kGamesQuota, policy_); break;
        default: throw StorageError("PostgreSQL: unknown outcome of a jackpot request");
      }
    }
    return answers;
  } catch (...) {
    // The connection may be broken: the next group opens anew.
    jackpot_db_.reset();
    throw;
  }
}

void PgStorage::Housekeep(std::int64_t now_us) {
  prune_.RunIfDue(now_us, [this](Pruned what, std::int64_t before_us, int limit) {
    // Rows another transaction holds are left for the next run.
    const char* sql = nullptr;
    switch (what) {
      case Pruned::kFullRateBuckets:
        sql = "DELETE FROM rate_buckets WHERE key IN (SELECT key FROM rate_buckets WHERE full_us < $1 LIMIT $2 "
              "FOR UPDATE SKIP LOCKED)";
        break;
      case Pruned::kOldContributions:
        sql = "DELETE FROM jackpot_contributions WHERE (game, client) IN (SELECT game, client FROM "
              "jackpot_contributions WHERE at_us < $1 LIMIT $2 FOR UPDATE SKIP LOCKED)";
        break;
      case Pruned::kOldClaims:
        sql = "DELETE FROM jackpot_claims WHERE (game, client) IN (SELECT game, client FROM jackpot_claims "
              "WHERE at_us < $1 LIMIT $2 FOR UPDATE SKIP LOCKED)";
        break;
    }
    return WithConnection(pool_, [&](Connection& db) {
      return Connection::Changed(db.Exec(sql, {Number(before_us), Number(limit)}));
    });
  });
}

}  // namespace server
