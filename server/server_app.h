#pragma once
// Runs the game server: opens the database, serves until SIGINT or SIGTERM, then drains the
// pending jackpot commits and closes everything.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "http/client_address.h"
#include "http/limits.h"
#include "http_api.h"
#include "jackpot_committer.h"
#include "jackpot_pool.h"
#include "operations/server_log.h"
#include "validate.h"

namespace server {

// The largest request body: an avatar upload plus the multipart framing around it.
inline constexpr std::size_t kMaxPayload = kMaxAvatarBytes + 64 * 1024;

// Ranking reads at once on PostgreSQL by default: the database's processors run them, and their
// waiting threads cost the server little (half its database sessions; the rest stay for writes).
inline constexpr int kPostgresRankingReads = 16;
// Record writers on PostgreSQL (RecordCommitter): groups saved at once, each on a session of its own.
inline constexpr int kPostgresRecordWriters = 4;

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port
  std::string db;   // empty: the default file in the user's data directory
  std::int64_t jackpot_seed = JackpotPool::kDefaultSeed;
  std::string tls_cert;
  std::string tls_key;
  std::string web_dir;  // the web build's site, served beside the API (static_files.h); empty: none
  JackpotCommitter::Mode commit_mode = JackpotCommitter::Mode::kGroup;
  int threads = 128;    // threads that run requests (and wait for the database)
  int io_threads = 0;   // threads that move the connections' bytes; 0: one a core, at most 16
  LogFormat log_format = LogFormat::kText;  // json: also one line per request
  http::Limits limits;  // max_body_bytes is always kMaxPayload
  // Whether limits.max_connections was asked for (then being unable to serve that many is worth
  // a warning; the default is lowered to what the descriptor limit allows without one).
  bool max_connections_given = false;
  StoragePolicy storage;  // quotas, claim rules, free disk kept
  RateLimits rates;
  std::vector<http::Network> trusted_proxies;
  // 0: half the cores the process may use, at least 1; on PostgreSQL kPostgresRankingReads.
  int ranking_reads = 0;
};

// A rate as the options write it: "COUNT/UNIT,BURST" (UNIT s, min or h; "20/min,20": twenty a
// minute, bursts of twenty), or "off" for no limit. Nothing when malformed.
std::optional<RateRule> ParseRateRule(std::string_view text);
// The same rule as text, in the form ParseRateRule reads.
std::string FormatRateRule(const RateRule& rule);

// Splits "HOST:PORT" ("[::1]:PORT" for IPv6); nothing when malformed.
std::optional<std::pair<std::string, int>> ParseListenAddress(std::string_view text);

// True for addresses that only this machine can reach: localhost, 127.0.0.0/8, ::1.
bool IsLoopbackHost(std::string_view host);

// The default SQLite file: $SLOTS_DATA_DIR, else $XDG_DATA_HOME/slots, else ~/.local/share/slots,
// each followed by "server.db". Empty when no directory can be determined.
std::string DefaultDatabasePath();

// Serves until a stop signal; prints "listening HOST:PORT" on stdout once bound. Returns the
// process exit code; problems are reported on stderr.
int RunServer(const ServerOptions& options);

}  // namespace server
