// slots-bench-fixture: what scripts/bench-server needs before it measures: a game's ranking filled
// with many players at once (one transaction, straight into the server's schema, far faster than
// posting each record), and a small JPEG picture to upload.
//   slots-bench-fixture players --db URL --game GAME --count N
//   slots-bench-fixture jpeg FILE
//   slots-bench-fixture ranking --db URL --game GAME --count N --threads T --seconds S
//   slots-bench-fixture fsync DIR
// The last reads the ranking (the top ten and a random player's own row, as a getrank answers
// it, without its record's write) from T threads for S seconds and prints the reads a second and
// their 99th percentile: the cost of the read alone, apart from the record commit.
// The fsync subcommand times this disk's durable writes in DIR, as a commit makes them: 4 KiB
// written over a file's earlier bytes and synced (a write-ahead log that has started over, or
// PostgreSQL's preallocated log), and 4 KiB appended and synced (a log that grows).
// Player i is device "d<i>" with (i * 7919) mod 100,000,000 experience and level 1 + i mod 60,
// so a load can post records that agree with the stored ones.

#include <libpq-fe.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "storage.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "slots-bench-fixture: %s\n", message.c_str());
  return 1;
}

int FillSqlite(const std::string& path, const std::string& game, long count) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return Fail(sqlite3_errmsg(db));
  sqlite3_busy_timeout(db, 10000);
  sqlite3_stmt* insert = nullptr;
  const char* sql =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?2) "
      "INSERT INTO players (game, device, name, exp, level, credit, avatar) "
      "SELECT ?1, 'd' || i, 'Player' || i, (i * 7919) % 100000000, 1 + i % 60, '6000000', '-1' FROM n "
      "WHERE true ON CONFLICT (game, device) DO NOTHING";
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, sql, -1, &insert, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_bind_text(insert, 1, game.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 2, count);
    rc = sqlite3_step(insert) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
  }
  sqlite3_finalize(insert);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT; ANALYZE", nullptr, nullptr, nullptr);
  const std::string why = sqlite3_errmsg(db);
  sqlite3_close(db);
  return rc == SQLITE_OK ? 0 : Fail("SQLite: " + why);
}

int FillPostgres(const std::string& url, const std::string& game, long count) {
  PGconn* db = PQconnectdb(url.c_str());
  if (PQstatus(db) != CONNECTION_OK) return Fail(PQerrorMessage(db));
  const std::string number = std::to_string(count);
  const char* values[] = {game.c_str(), number.c_str()};
  PGresult* result = PQexecParams(
      db,
      "INSERT INTO players (game, device, name, exp, level, credit, avatar) "
      "SELECT $1, 'd' || i, 'Player' || i, (i * 7919) % 100000000, 1 + i % 60, '6000000', '-1' "
      "FROM generate_series(1, $2::bigint) AS i ON CONFLICT (game, device) DO NOTHING",
      2, nullptr, values, nullptr, nullptr, 0);
  bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
  PQclear(result);
  // Index-only scans need the visibility map that VACUUM writes.
  if (ok) {
    // (The counts were changed once for each player: their dead versions are gone too, as the
    // autovacuum of a running database keeps them.)
    result = PQexec(db, "VACUUM ANALYZE players, rank_counts, top_versions");
    ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
  }
  const std::string why = PQerrorMessage(db);
  PQfinish(db);
  return ok ? 0 : Fail("PostgreSQL: " + why);
}

int WriteJpeg(const std::string& path) {
  constexpr int kSide = 96;
  std::vector<unsigned char> pixels(kSide * kSide * 3);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      unsigned char* p = &pixels[static_cast<std::size_t>((y * kSide + x) * 3)];
      p[0] = static_cast<unsigned char>(x * 2);
      p[1] = static_cast<unsigned char>(y * 2);
      p[2] = 128;
    }
  }
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(tj, pixels.data(), kSide, 0, kSide, TJPF_RGB, &jpeg, &size, TJSAMP_420, 80, 0);
  if (rc == 0) std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(size));
  tjFree(jpeg);
  tjDestroy(tj);
  return rc == 0 ? 0 : Fail("cannot encode the picture");
}

int ReadRanking(const std::string& url, const std::string& game, long count, int threads, int seconds) {
  std::unique_ptr<server::Storage> storage;
  try {
    storage = server::OpenStorage(url);
  } catch (const server::StorageError& e) {
    return Fail(e.what());
  }
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(threads));
  std::atomic<long> failures{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < threads; ++t) {
    readers.emplace_back([&, t] {
      std::mt19937_64 random(static_cast<std::uint64_t>(t) * 7919 + 1);
      std::uniform_int_distribution<long> player(1, count);
      auto& mine = latencies[static_cast<std::size_t>(t)];
      while (Clock::now() < end) {
        const auto start = Clock::now();
        try {
          if (storage->Ranking(game, "d" + std::to_string(player(random)), 10).size() < 10) ++failures;
        } catch (const server::StorageError&) {
          ++failures;
        }
        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
    });
  }
  for (auto& r : readers) r.join();
  std::vector<double> all;
  for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  if (all.empty()) return Fail("no read finished");
  std::sort(all.begin(), all.end());
  const double p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  std::printf("%.0f %.1f %ld\n", static_cast<double>(all.size()) / seconds, p99, failures.load());
  return failures == 0 ? 0 : 1;
}

// Syncs `count` writes of 4 KiB to a file in `dir`, and prints their mean and 99th percentile.
int TimeSyncs(const std::string& dir, int count) {
  using Clock = std::chrono::steady_clock;
  const std::string path = dir + "/fsync-probe";
  const std::string block(4096, 'x');
  for (const bool append : {false, true}) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return Fail("cannot open " + path);
    if (!append) {  // room written and synced before: the timed writes change no file size
      for (int i = 0; i < count; ++i) {
        if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) return Fail("write failed");
      }
      ::fsync(fd);
    }
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
      const auto start = Clock::now();
      const off_t at = static_cast<off_t>(i) * static_cast<off_t>(block.size());
      if (::pwrite(fd, block.data(), block.size(), at) != static_cast<ssize_t>(block.size())) return Fail("write failed");
      if ((append ? ::fsync(fd) : ::fdatasync(fd)) != 0) return Fail("sync failed");
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    ::close(fd);
    ::unlink(path.c_str());
    double sum = 0;
    for (double v : ms) sum += v;
    std::sort(ms.begin(), ms.end());
    std::printf("fsync    %-10s %6.0f syncs/s: mean %.2f ms, p99 %.2f ms (%d syncs of 4 KiB)\n",
                append ? "appended" : "in place", 1000.0 * count / sum, sum / count,
                ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], count);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Fixtures for scripts/bench-server.", "slots-bench-fixture"};
  app.require_subcommand(1);
  std::string db, game = "Game", file;
  long count = 100000;
  CLI::App* players = app.add_subcommand("players", "fill a game's ranking with COUNT players");
  players->add_option("--db", db, "the server's --db (SQLite file or postgresql://...)")->required();
  players->add_option("--game", game, "the game (default Game)");
  players->add_option("--count", count, "players (default 100000)")->check(CLI::Range(1L, 100000000L));
  CLI::App* picture = app.add_subcommand("jpeg", "write a small JPEG picture");
  picture->add_option("file", file, "where")->required();
  int threads = 64, seconds = 5;
  CLI::App* ranking = app.add_subcommand("ranking", "read the ranking from many threads; prints \"READS/S P99_MS FAILURES\"");
  ranking->add_option("--db", db, "the server's --db")->required();
  ranking->add_option("--game", game, "the game (default Game)");
  ranking->add_option("--count", count, "players stored (default 100000)");
  ranking->add_option("--threads", threads, "readers (default 64)")->check(CLI::Range(1, 1024));
  ranking->add_option("--seconds", seconds, "how long (default 5)")->check(CLI::Range(1, 3600));
  std::string sync_dir;
  int syncs = 300;
  CLI::App* sync = app.add_subcommand("fsync", "time 4 KiB durable writes in DIR (in place, then appended)");
  sync->add_option("dir", sync_dir, "a directory on the disk to time")->required();
  sync->add_option("--count", syncs, "syncs of each kind (default 300)")->check(CLI::Range(10, 100000));
  CLI11_PARSE(app, argc, argv);

  if (*sync) return TimeSyncs(sync_dir, syncs);

  if (*picture) return WriteJpeg(file);
  if (*ranking) return ReadRanking(db, game, count, threads, seconds);
  try {
    server::OpenStorage(db);  // the schema, as the server makes it
  } catch (const server::StorageError& e) {
    return Fail(e.what());
  }
  return server::IsPostgresUrl(db) ? FillPostgres(db, game, count) : FillSqlite(db, game, count);
}
