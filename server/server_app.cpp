#include "server_app.h"

#include <arpa/inet.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "elastic_pool.h"
#include "http_api.h"
#include "storage.h"
#include "validate.h"

namespace server {
namespace {

// A kept-alive connection occupies one pool thread until it has been quiet for this long (or
// the client timeout, if shorter), so idle clients hand their thread back quickly.
constexpr int kKeepAliveTimeoutSeconds = 5;
// After this many requests a connection is closed, so that busy clients take turns with the ones
// waiting for a thread.
constexpr std::size_t kKeepAliveMaxRequests = 10'000;
// Connections served at once when every kept thread is busy.
constexpr std::size_t kMaxConnectionThreads = 4096;

std::string FormatAddress(const std::string& host, int port) {
  const bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// httplib listens with a queue of 5 waiting connections; a burst of clients connecting at once
// then overflows it and the kernel drops (or, with SYN cookies, may lose) their connections.
constexpr int kAcceptQueue = 1024;

// An httplib server (plain or TLS) whose accept queue can be deepened once it is bound.
template <class Base>
class Listener final : public Base {
 public:
  using Base::Base;
  // Calling listen() again on a listening socket only changes its queue length.
  bool DeepenAcceptQueue() { return ::listen(this->svr_sock_, kAcceptQueue) == 0; }
};

// Blocks the stop signals in every thread created from here on, so that one thread can wait
// for them with sigwait.
sigset_t BlockStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGUSR1);  // internal: wakes the waiter when the server ends by itself
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return set;
}

}  // namespace

std::optional<std::pair<std::string, int>> ParseListenAddress(std::string_view text) {
  std::string_view host;
  std::string_view port;
  if (text.starts_with('[')) {
    const std::size_t close = text.find("]:");
    if (close == std::string_view::npos) return std::nullopt;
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
  if (host.empty() || port.empty() || ec != std::errc{} || end != port.data() + port.size() ||
      number < 0 || number > 65535) {
    return std::nullopt;
  }
  return std::pair{std::string(host), number};
}

bool IsLoopbackHost(std::string_view host) {
  if (host == "localhost") return true;
  const std::string text(host);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

std::string DefaultDatabasePath() {
  namespace fs = std::filesystem;
  fs::path dir;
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
    std::filesystem::create_directories(std::filesystem::path(db).parent_path(), ec);
  }

  const sigset_t stop_signals = BlockStopSignals();
  std::signal(SIGPIPE, SIG_IGN);  // a client that hung up is an error on its socket, not our end

  std::unique_ptr<Storage> storage;
  try {
    storage = OpenStorage(db);
  } catch (const StorageError& e) {
    std::fprintf(stderr, "slots-server: %s\n", e.what());
    return 1;
  }
  JackpotCommitter jackpot(*storage, options.jackpot_seed, options.commit_mode);

  std::unique_ptr<httplib::Server> http;
  std::function<bool()> deepen_accept_queue;
  if (tls) {
    auto secure = std::make_unique<Listener<httplib::SSLServer>>(options.tls_cert.c_str(),
                                                                 options.tls_key.c_str());
    if (!secure->is_valid()) {
      std::fprintf(stderr, "slots-server: cannot load the TLS certificate or key\n");
      return 1;
    }
    deepen_accept_queue = [s = secure.get()] { return s->DeepenAcceptQueue(); };
    http = std::move(secure);
  } else {
    auto plain = std::make_unique<Listener<httplib::Server>>();
    deepen_accept_queue = [s = plain.get()] { return s->DeepenAcceptQueue(); };
    http = std::move(plain);
  }
  const auto threads = static_cast<std::size_t>(options.threads);
  // More threads start while every one is busy, so idle or slow clients cannot make the others
  // wait (elastic_pool.h).
  http->new_task_queue = [threads] { return new ElasticPool(threads, std::max(threads, kMaxConnectionThreads)); };
  http->set_keep_alive_timeout(std::min(kKeepAliveTimeoutSeconds, options.client_timeout_seconds));
  http->set_keep_alive_max_count(kKeepAliveMaxRequests);
  http->set_read_timeout(options.client_timeout_seconds);
  http->set_write_timeout(options.client_timeout_seconds);
  http->set_payload_max_length(kMaxPayload);
  http->set_tcp_nodelay(true);
  RegisterRoutes(*http, *storage, jackpot);

  int port = options.port;
  if (port == 0) {
    port = http->bind_to_any_port(options.host);
  } else if (!http->bind_to_port(options.host, port)) {
    port = -1;
  }
  if (port < 0 || !deepen_accept_queue()) {
    std::fprintf(stderr, "slots-server: cannot listen on %s\n",
                 FormatAddress(options.host, options.port).c_str());
    return 1;
  }
  std::printf("listening %s\n", FormatAddress(options.host, port).c_str());
  std::fflush(stdout);

  std::atomic<bool> finished{false};
  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stop_signals, &signal);
    if (finished) return;
    // A signal can come before the accept loop runs; stop() only works once it does.
    while (!http->is_running() && !finished) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    http->stop();
  });
  const bool served = http->listen_after_bind();
  finished = true;
  pthread_kill(stopper.native_handle(), SIGUSR1);
  stopper.join();
  // Every handler has returned; commit what is still pending before closing the database.
  jackpot.Stop();
  storage.reset();
  return served ? 0 : 1;
}

}  // namespace server
