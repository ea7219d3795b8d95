/*
 * Turns the server's textual options into values and runs the server from start to shutdown.
 * RunServer refuses unusable options first, then builds a chain in which each part uses the ones
 * before it: storage, the two committers, the API, an optional site around it, the operations
 * handler and finally the HTTP server. A housekeeping thread works on the same storage alongside
 * the requests. Shutdown goes the other way: the HTTP server goes first, then the committers
 * finish their queues, and the storage closes once nothing uses it any more.
 */
#include "server_app.h"

#include <arpa/inet.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <charconv>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "http/http_server.h"
#include "http_api.h"
#include "operations/metrics.h"
#include "operations/operations_handler.h"
#include "operations/server_log.h"
#include "static_files.h"
#include "storage.h"
#include "validate.h"

namespace server {
namespace {

std::string FormatAddress(const std::string& host, int port) {
  // Only an IPv6 host contains a colon, and it needs brackets to keep the port apart: "::1" and
  // 8080 give "[::1]:8080".
  const bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// Descriptors kept for the database, the listening socket and the like.
constexpr rlim_t kSpareDescriptors = 64;

// The cores this process may run on (fewer than the machine's when it is pinned to some).
unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  // The affinity call can fail, for instance when the kernel's CPU mask is larger than cpu_set_t;
  // hardware_concurrency may in turn answer 0 for unknown, hence the minimum of 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

// Raises the descriptor limit as far as the system allows and returns it.
rlim_t RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  // A process may raise its soft limit up to the hard one without privileges.
  if (limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    // Read back, so that the result is the limit in force even when setrlimit failed.
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  return limit.rlim_cur;
}

// Calls storage.Housekeep a few times a second on a thread of its own, until it ends.
class Housekeeper {
 public:
  explicit Housekeeper(Storage& storage) : thread_([this, &storage] { Loop(storage); }) {}
  ~Housekeeper() {
    {
      // Set under the mutex, so that the change cannot fall between the loop's test of done_ and
      // its going to sleep, where the notification would be lost.
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

 private:
  void Loop(Storage& storage) {
    std::unique_lock lock(mutex_);
    // wait_for returns the predicate's value: false after 250 ms without a stop, which runs one
    // round, and true once done_ is set, which ends the loop.
    while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return done_; })) {
      // Housekeep runs unlocked so that the destructor can set done_ meanwhile; the predicate is
      // tested again before the next sleep, so that stop is noticed without another 250 ms.
      lock.unlock();
      // An exception leaving the thread's function would terminate the process; a failed round is
      // reported and the next one tries again.
      try {
        storage.Housekeep(WallClockMicros());
      } catch (const std::exception& e) {
        std::fprintf(stderr, "slots-server: housekeeping: %s\n", e.what());
      }
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  // Must stay the last member: the thread starts in the initializer list and at once uses the
  // three members above, which are initialized in order of declaration.
  std::thread thread_;
};

}  // namespace

std::optional<RateRule> ParseRateRule(std::string_view text) {
  if (text == "off") return RateRule{};
  const std::size_t slash = text.find('/');
  const std::size_t comma = text.find(',');
  // Both separators are required, the slash first: "1,000/s,5" is refused because its first comma
  // comes before the slash.
  if (slash == std::string_view::npos || comma == std::string_view::npos || comma < slash) return std::nullopt;
  const auto number = [](std::string_view digits) -> std::optional<double> {
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be consumed, so "20x" fails. from_chars also reads "nan" and "inf": the
    // negated comparison catches the first, as NaN compares false with everything.
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() || !(value > 0) ||
        !std::isfinite(value) || value > 1e9) {
      return std::nullopt;
    }
    return value;
  };
  const auto count = number(text.substr(0, slash));
  const auto burst = number(text.substr(comma + 1));
  const std::string_view unit = text.substr(slash + 1, comma - slash - 1);
  const double seconds = unit == "s" ? 1 : unit == "min" ? 60 : unit == "h" ? 3600 : 0;
  // An unknown unit left seconds at 0. A burst below 1 is refused too, since a charge takes one
  // whole token.
  if (!count || !burst || seconds == 0 || *burst < 1) return std::nullopt;
  // "20/min,20" becomes 20 / 60 = 0.333 tokens a second with a burst of 20.
  return RateRule{*count / seconds, *burst};
}

std::string FormatRateRule(const RateRule& rule) {
  if (!rule.limited()) return "off";
  // The tolerance absorbs rounding from the division in ParseRateRule, so that a rate given per
  // minute is recognized when multiplied back.
  const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-9; };
  char text[64];
  // The first unit that gives a whole count wins: 0.333/s is not whole but 20/min is, while
  // 0.005/s is 0.3/min and so is written as 18/h.
  if (whole(rule.per_second)) {
    std::snprintf(text, sizeof text, "%.0f/s,%.0f", rule.per_second, rule.burst);
  } else if (whole(rule.per_second * 60)) {
    std::snprintf(text, sizeof text, "%.0f/min,%.0f", rule.per_second * 60, rule.burst);
  } else {
    std::snprintf(text, sizeof text, "%g/h,%.0f", rule.per_second * 3600, rule.burst);
  }
  return text;
}

std::optional<std::pair<std::string, int>> ParseListenAddress(std::string_view text) {
  std::string_view host;
  std::string_view port;
  if (text.starts_with('[')) {
    const std::size_t close = text.find("]:");
    if (close == std::string_view::npos) return std::nullopt;
    // In "[::1]:8080" the "]:" is at 4, so the host is the 3 characters from 1 and the port starts
    // at 6.
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.find(':') != std::string_view::npos) return std::nullopt;  // IPv6 needs brackets
  }
  int number = -1;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  // Digits must fill the whole port, so "80a" and "+80" fail; 0 passes and asks for any free port.
  if (host.empty() || port.empty() || ec != std::errc{} || end != port.data() + port.size() ||
      number < 0 || number > 65535) {
    return std::nullopt;
  }
  return std::pair{std::string(host), number};
}

bool IsLoopbackHost(std::string_view host) {
  if (host == "localhost") return true;
  // inet_pton needs a terminated string, which a string_view does not promise.
  const std::string text(host);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  // Names other than localhost are not resolved, so they count as reachable from elsewhere.
  return false;
}

std::string DefaultDatabasePath() {
  namespace fs = std::filesystem;
  fs::path dir;
  // A variable set to nothing counts as unset and the next one is tried.
  if (const char* own = std::getenv("SLOTS_DATA_DIR"); own && *own) {
    dir = own;
  } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    dir = fs::path(xdg) / "slots";
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    dir = fs::path(home) / ".local" / "share" / "slots";
  } else {
    return {};
  }
  return (dir / "server.db").string();
}

int RunServer(const ServerOptions& options) {
  server_log::SetFormat(options.log_format);
  // Either option alone already counts as asking for TLS, so a forgotten half is reported instead
  // of falling back to plain HTTP.
  const bool tls = !options.tls_cert.empty() || !options.tls_key.empty();
  if (tls && (options.tls_cert.empty() || options.tls_key.empty())) {
    std::fprintf(stderr, "slots-server: --tls-cert and --tls-key go together\n");
    return 2;
  }
  if (!tls && !IsLoopbackHost(options.host)) {
    std::fprintf(stderr,
                 "slots-server: refusing plain HTTP on %s, which is reachable from other "
                 "machines; give --tls-cert and --tls-key, or listen on a loopback address\n",
                 options.host.c_str());
    return 2;
  }

  std::string db = options.db;
  if (db.empty()) {
    db = DefaultDatabasePath();
    if (db.empty()) {
      std::fprintf(stderr, "slots-server: no data directory (set SLOTS_DATA_DIR or use --db)\n");
      return 2;
    }
    std::error_code ec;
    // Only the default path gets its directories made. The error is not examined here: opening the
    // database reports a directory that is still missing.
    std::filesystem::create_directories(std::filesystem::path(db).parent_path(), ec);
  }

  http::Limits limits = options.limits;
  limits.max_body_bytes = kMaxPayload;
  const rlim_t descriptors = RaiseDescriptorLimit();
  // With 1024 descriptors, 1000 connections plus the 64 spare ones exceed the limit, so 960 are
  // served.
  if (descriptors != RLIM_INFINITY && limits.max_connections + kSpareDescriptors > descriptors) {
    const std::size_t fit = descriptors > 2 * kSpareDescriptors ? descriptors - kSpareDescriptors : kSpareDescriptors;
    if (options.max_connections_given) std::fprintf(stderr,
                 "slots-server: only %llu file descriptors may be open: serving at most %zu connections "
                 "instead of %zu\n",
                 static_cast<unsigned long long>(descriptors), fit, limits.max_connections);
    limits.max_connections = fit;
  }
  std::signal(SIGPIPE, SIG_IGN);  // a client that hung up is an error on its socket, not our end
  // A file that may grow no more (a size limit) is a failed write, answered 503, not our end.
  std::signal(SIGXFSZ, SIG_IGN);

  // Declared before everything that refers to it: locals are destroyed in reverse order, so on an
  // early return too the storage goes last.
  std::unique_ptr<Storage> storage;
  try {
    storage = OpenStorage(db, options.storage);
  } catch (const StorageError& e) {
    std::fprintf(stderr, "slots-server: %s\n", e.what());
    return 1;
  }
  // Outlives the record committer, whose writer threads call into it through the observer until
  // they are joined.
  Metrics metrics;
  JackpotCommitter jackpot(*storage, options.jackpot_seed, options.commit_mode);
  jackpot.set_commit_observer([&metrics](std::size_t requests, bool ok) { metrics.CountCommit(requests, ok); });
  ApiOptions api_options;
  api_options.rates = options.rates;
  api_options.trusted_proxies = options.trusted_proxies;
  api_options.ranking_reads = options.ranking_reads > 0 ? options.ranking_reads
                              : IsPostgresUrl(db)         ? kPostgresRankingReads
                                                          : static_cast<int>(std::max(1u, UsableCores() / 2));
  // PostgreSQL commits several groups at once (and syncs them together): four writers there.
  RecordCommitter records(*storage, WallClockMicros, IsPostgresUrl(db) ? kPostgresRecordWriters : 1);
  records.set_commit_observer([&metrics](std::size_t posts, bool ok) { metrics.CountRecordCommit(posts, ok); });
  GameApi api(*storage, records, jackpot, api_options);
  // With a site, the page and the API share one origin: the API keeps its own paths.
  std::unique_ptr<StaticFiles> files;
  std::unique_ptr<WebSite> site;
  if (!options.web_dir.empty()) {
    try {
      files = std::make_unique<StaticFiles>(options.web_dir);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "slots-server: %s\n", e.what());
      return 2;
    }
    site = std::make_unique<WebSite>(*files, api, std::vector<std::string>{"/SLOTs/", "/healthz"});
  }
  // The cast gives both branches a common type; without a site, requests go straight to the API.
  http::RequestHandler& game = site ? static_cast<http::RequestHandler&>(*site) : api;
  OperationsHandler handler(game, *storage, metrics, options.jackpot_seed);
  auto housekeeper = std::make_unique<Housekeeper>(*storage);

  http::ServerConfig config;
  config.host = options.host;
  config.port = options.port;
  config.tls_cert = options.tls_cert;
  config.tls_key = options.tls_key;
  config.worker_threads = options.threads;
  config.events = &metrics;
  config.io_threads = options.io_threads > 0
                          ? options.io_threads
                          : static_cast<int>(std::clamp(UsableCores(), 1u, 16u));
  config.limits = limits;
  config.trusted_proxies = options.trusted_proxies;
  std::unique_ptr<http::Server> http;
  try {
    http = std::make_unique<http::Server>(config, handler);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "slots-server: %s\n", e.what());
    return 1;
  }
  // Set only now because the server's constructor needs the handler first; the lambda refers to
  // the pointer, which must be filled whenever it is called.
  handler.set_open_connections([&http] { return http->open_connections(); });
  // The server is asked for its port, since options.port may be 0.
  const std::string address = FormatAddress(options.host, http->port());
  std::printf("listening %s\n", address.c_str());
  // Stdout is fully buffered when it is a pipe, so without this a program waiting for the line
  // would not see it yet.
  std::fflush(stdout);
  if (options.log_format == LogFormat::kJson) {
    server_log::Event("listening", "listening " + address,
                      {{"address", address}, {"database", IsPostgresUrl(db) ? "postgresql" : "sqlite"}});
  }

  http->Run();  // until SIGINT or SIGTERM
  if (options.log_format == LogFormat::kJson) server_log::Event("drained", "every request answered; committing what is pending");
  // Before the committers stop: a handler still running could otherwise submit a record and get
  // the exception for a stopped committer.
  http.reset();
  // Every handler has returned; commit what is still pending before closing the database.
  jackpot.Stop();
  records.Stop();
  // Joins the housekeeping thread, which would otherwise go on using the storage closed next.
  housekeeper.reset();
  // The destructor of records calls Stop again after this, but its writers are already joined, so
  // the closed storage is not touched.
  storage.reset();
  if (options.log_format == LogFormat::kJson) server_log::Event("stopped", "stopped");
  server_log::Flush();
  return 0;
}

}  // namespace server
