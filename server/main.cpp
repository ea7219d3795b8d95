// slots-server: the game's web server (ranking, avatars, shared jackpot). This file only reads
// the command line; server_app.cpp does the work.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "server_app.h"

namespace {

constexpr const char* kUsage = R"(Usage: slots-server [OPTIONS]
The game's web server: ranking records, avatars and the shared jackpot.

Options:
  --listen HOST:PORT   address to serve on (default 127.0.0.1:8080; [::1]:PORT for IPv6).
                       Port 0 picks a free port. Plain HTTP only on loopback addresses.
                       The first line on stdout is "listening HOST:PORT" once bound.
  --db URL             SQLite file, or postgresql://... to share one database among
                       several servers (default: server.db in $SLOTS_DATA_DIR, else
                       $XDG_DATA_HOME/slots, else ~/.local/share/slots)
  --jackpot-seed N     credits each jackpot pool starts with and is refilled to after a win
                       (default 10000000)
  --tls-cert FILE      PEM certificate: serve HTTPS (needs --tls-key)
  --tls-key FILE       PEM private key for --tls-cert
  --no-group-commit    commit each jackpot request in its own transaction (for comparison)
  --threads N          threads kept for connections, 4 to 4096 (default 128); each kept-alive
                       connection holds one while it is active, and more start, up to 4096,
                       while every one is busy
  --client-timeout S   seconds a client may stall in the middle of a request before it is
                       disconnected, 1 to 300 (default 10); idle kept-alive connections are
                       closed after 5 s or S, whichever is shorter
  --help               show this text
)";

template <class T>
std::optional<T> ParseNumber(std::string_view text, T low, T high) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < low ||
      value > high) {
    return std::nullopt;
  }
  return value;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "slots-server: %s\nTry 'slots-server --help'.\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  server::ServerOptions options;
  std::string listen = "127.0.0.1:8080";
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--no-group-commit") {
      options.commit_mode = server::JackpotCommitter::Mode::kPerRequest;
      continue;
    }
    // Every other option takes a value: "--name VALUE" or "--name=VALUE".
    std::string_view value;
    if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return Fail("unknown option or missing value: " + std::string(arg));
    }
    if (arg == "--listen") {
      listen = value;
    } else if (arg == "--db") {
      options.db = value;
    } else if (arg == "--jackpot-seed") {
      const auto seed = ParseNumber<std::int64_t>(value, 0, server::JackpotPool::kMaxSeed);
      if (!seed) return Fail("--jackpot-seed wants a whole number from 0 to 10^15");
      options.jackpot_seed = *seed;
    } else if (arg == "--tls-cert") {
      options.tls_cert = value;
    } else if (arg == "--tls-key") {
      options.tls_key = value;
    } else if (arg == "--threads") {
      const auto threads = ParseNumber<int>(value, 4, 4096);
      if (!threads) return Fail("--threads wants a number from 4 to 4096");
      options.threads = *threads;
    } else if (arg == "--client-timeout") {
      const auto seconds = ParseNumber<int>(value, 1, 300);
      if (!seconds) return Fail("--client-timeout wants a number of seconds from 1 to 300");
      options.client_timeout_seconds = *seconds;
    } else {
      return Fail("unknown option: " + std::string(arg));
    }
  }
  const auto address = server::ParseListenAddress(listen);
  if (!address) return Fail("--listen wants HOST:PORT, got \"" + listen + "\"");
  options.host = address->first;
  options.port = address->second;
  return server::RunServer(options);
}
