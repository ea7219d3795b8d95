// slots-server: the game's web server (ranking, avatars, shared jackpot). This file only reads
// the command line; server_app.cpp does the work.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>

#include "server_app.h"

namespace {

// `text` broken into lines of at most `width` characters (the help's second column).
std::string Wrap(const std::string& text, std::size_t width = 60) {
  // Breaks only at single spaces, so a word longer than `width` stays whole on a line of its own.
  // With width 6, "aaa bb cc" gives "aaa bb" (3 + 1 + 2 = 6 still fits) and then "cc" (6 + 1 + 2 =
  // 9 does not).
  std::string out;
  std::size_t line = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::size_t word = end - start;
    // The 1 is the space that would join the word to the line. With `line` at 0 no break is made,
    // so the text never starts with an empty line.
    if (line > 0 && line + 1 + word > width) {
      out += '\n';
      line = 0;
    } else if (line > 0) {
      out += ' ';
      ++line;
    }
    out.append(text, start, word);
    line += word;
    // Skips the space just found. After the last word `end` is text.size(), so `start` lands one
    // past it and the loop ends.
    start = end + 1;
  }
  return out;
}

// Every refusal of the command line ends here, whether CLI11 found the error or a check after
// parsing did. The message goes to stderr, leaving stdout to the help and the "listening" line,
// and main returns the 2 as the exit status.
int Fail(const std::string& message) {
  std::fprintf(stderr, "slots-server: %s\nTry 'slots-server --help'.\n", message.c_str());
  return 2;
}

// A whole number of seconds from `low` to `high` into `target`.
CLI::Option* AddSeconds(CLI::App& app, const char* name, std::chrono::milliseconds& target, int low, int high,
                        const std::string& text) {
  // The callback holds `target` by reference and runs during app.parse, so the target must live
  // until then; an option that is not given leaves it untouched. Assigning seconds to milliseconds
  // is exact: 10 becomes 10000 ms. The emptied description keeps CLI11 from adding the range to
  // the type name in the help, where the text already states it.
  return app
      .add_option_function<int>(
          name, [&target](int seconds) { target = std::chrono::seconds(seconds); }, text)
      ->check(CLI::Range(low, high).description(""))
      ->type_name("S");
}

// A token bucket's rule into `target`, written as ParseRateRule reads it.
CLI::Option* AddRate(CLI::App& app, const char* name, server::RateRule& target, const std::string& text) {
  // The help shows the default by formatting `target` while the option is being added, so it must
  // still hold its default then. `name` is captured as a bare pointer, which suits the string
  // literals passed by main.
  return app
      .add_option_function<std::string>(
          name,
          [&target, name](const std::string& value) {
            const auto rule = server::ParseRateRule(value);
            // ValidationError is a ParseError, so main's last catch turns it into a message and
            // exit status 2. `target` is assigned only after this check and keeps its old rule on
            // bad input.
            if (!rule) throw CLI::ValidationError(name, "wants COUNT/UNIT,BURST (UNIT s, min or h) or off");
            target = *rule;
          },
          text + " (default " + server::FormatRateRule(target) + "; COUNT/UNIT,BURST with UNIT s, min or h, or off)")
      ->type_name("RATE");
}

// A count from 1 to 2^62 into `target`, with its default in the text.
CLI::Option* AddQuota(CLI::App& app, const char* name, std::int64_t& target, const std::string& text) {
  // CLI11 writes straight into `target`, while the default in the text is read now, before
  // parsing. The fixed ending follows `text`, so callers pass a phrase that reads on into
  // "(default N), refused with 403 past it". The least value is 1, so a quota cannot be set to 0
  // here.
  return app.add_option(name, target, text + " (default " + std::to_string(target) + "), refused with 403 past it")
      ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 62).description(""))
      ->type_name("N");
}

}  // namespace

// Works in a fixed order: register the options, wrap their texts, parse, then settle what needs
// the whole command line, and run the server. Options write into locals by reference during the
// parse. Help ends with 0, a bad command line with 2, and otherwise RunServer's result is the exit
// status.
int main(int argc, char** argv) {
  // The defaults come from ServerOptions itself; parsing overwrites only what the command line
  // names.
  server::ServerOptions options;
  // Held as text and split into host and port after parsing, so the default passes through the
  // same check as a given address.
  std::string listen = "127.0.0.1:8080";
  bool no_group_commit = false;
  server::http::Limits& limits = options.limits;

  CLI::App app{"The game's web server: ranking records, avatars and the shared jackpot.", "slots-server"};
  // The names get 34 columns; with the 60 that Wrap allows, a help line comes to about 94.
  app.get_formatter()->column_width(34);
  app.add_option("--listen", listen,
                 "address to serve on (default 127.0.0.1:8080; [::1]:PORT for IPv6). Port 0 picks a free "
                 "port. Plain HTTP only on loopback addresses. The first line on stdout is \"listening "
                 "HOST:PORT\" once bound.")
      ->type_name("HOST:PORT");
  app.add_option("--db", options.db,
                 "SQLite file, or postgresql://... to share one database among several servers (default: "
                 "server.db in $SLOTS_DATA_DIR, else $XDG_DATA_HOME/slots, else ~/.local/share/slots)")
      ->type_name("URL");
  // 0 is allowed and makes the pools start empty; the upper end is the jackpot pool's own limit,
  // so the two cannot drift apart.
  app.add_option("--jackpot-seed", options.jackpot_seed,
                 "credits each jackpot pool starts with and is refilled to after a win (default 10000000)")
      ->check(CLI::Range(std::int64_t{0}, server::JackpotPool::kMaxSeed).description(""))
      ->type_name("N");
  app.add_option("--tls-cert", options.tls_cert,
                 "PEM certificate: serve HTTPS (needs --tls-key); TLS 1.3, or TLS 1.2 with forward-secret "
                 "AEAD suites only")
      ->type_name("FILE");
  app.add_option("--tls-key", options.tls_key, "PEM private key for --tls-cert")->type_name("FILE");
  app.add_option("--web", options.web_dir,
                 "folder of the web build's site (build/web/site) to serve beside the API on the same origin: "
                 "the game in a browser at \"/\" (default: none)")
      ->type_name("DIR");
  app.add_flag("--no-group-commit", no_group_commit,
               "commit each jackpot request in its own transaction (for comparison)");
  // CheckedTransformer swaps the word for its enum value before CLI11 stores it, so "json" arrives
  // as LogFormat::kJson and an unknown word is a parse error.
  const std::map<std::string, server::LogFormat> log_formats = {{"text", server::LogFormat::kText},
                                                                 {"json", server::LogFormat::kJson}};
  app.add_option("--log-format", options.log_format,
                 "text (default): server events and failures as lines of text on stderr; json: one JSON "
                 "object a line for each server event and each request (time, client address, endpoint, "
                 "status, latency, bytes; never a body)")
      ->transform(CLI::CheckedTransformer(log_formats).description(""))
      ->type_name("text|json");
  app.add_option("--threads", options.threads,
                 "threads that run requests, 4 to 4096 (default 128); a request holds one while it works "
                 "or waits for the database, never while its client sends or reads")
      ->check(CLI::Range(4, 4096).description(""))
      ->type_name("N");
  app.add_option("--io-threads", options.io_threads,
                 "threads that move the bytes of every connection, 1 to 64 (default: one for each core the "
                 "process may use, at most 16)")
      ->check(CLI::Range(1, 64).description(""))
      ->type_name("N");
  // The ranges and defaults in these texts are plain words, unlike those AddRate and AddQuota
  // build from the target. Changing a bound here, or a default in the limits, means changing the
  // text too.
  AddSeconds(app, "--client-timeout", limits.client_timeout, 1, 300,
             "seconds a client may stall (send nothing of its request, or take nothing of a reply) before "
             "it is disconnected, 1 to 300 (default 10); idle connections are closed after "
             "--keep-alive-timeout or S, whichever is shorter");
  AddSeconds(app, "--head-timeout", limits.head_timeout, 1, 300,
             "seconds the whole request head (request line and headers) may take, 1 to 300 (default 10); "
             "on a new connection counted from its accept, TLS handshake included");
  AddSeconds(app, "--body-timeout", limits.body_timeout, 1, 3600,
             "seconds the whole request body may take after its head, 1 to 3600 (default 30)");
  AddSeconds(app, "--keep-alive-timeout", limits.keep_alive_timeout, 1, 300,
             "seconds a connection may wait before it starts a request (after its accept or its last "
             "reply), 1 to 300 (default 5)");
  AddSeconds(app, "--stop-timeout", limits.stop_timeout, 1, 300,
             "seconds requests in progress get to finish after SIGTERM or SIGINT, 1 to 300 (default 10); "
             "the server stops accepting at once and closes idle connections at once");
  // The upper bound 1 << 20 is the 1048576 of the text.
  app.add_option("--max-head-bytes", limits.max_head_bytes,
                 "largest request head in bytes, 1024 to 1048576 (default 16384); a larger one is refused "
                 "with 431 as soon as it crosses the limit")
      ->check(CLI::Range(1024, 1 << 20).description(""))
      ->type_name("N");
  app.add_option("--max-headers", limits.max_headers,
                 "most header lines in a request, 1 to 10000 (default 100); more are refused with 431")
      ->check(CLI::Range(1, 10000).description(""))
      ->type_name("N");
  app.add_option("--max-connections", limits.max_connections,
                 "most connections open at once, 1 to 1000000 (default 20000, or fewer when the system lets "
                 "the process open fewer files); one more is closed at once (over plain HTTP after a 503)")
      ->check(CLI::Range(1, 1000000).description(""))
      ->type_name("N");
  app.add_option("--max-connections-per-address", limits.max_connections_per_address,
                 "most connections open at once from one client address (an IPv6 client counts per /64), "
                 "1 to 1000000 (default 128)")
      ->check(CLI::Range(1, 1000000).description(""))
      ->type_name("N");

  // AddRate prints each of these rules as its default, so nothing may change them before the
  // options are registered.
  server::RateLimits& rates = options.rates;
  AddRate(app, "--records-rate-per-address", rates.records_per_address,
          "ranking posts (\"update\" and \"getrank\") one client address may make, refused with 429 and "
          "Retry-After past it");
  AddRate(app, "--records-rate-per-device", rates.records_per_device, "ranking posts one device may make");
  AddRate(app, "--uploads-rate-per-address", rates.uploads_per_address, "avatar uploads one client address may make");
  AddRate(app, "--uploads-rate-per-device", rates.uploads_per_device, "avatar uploads one device may make");
  AddRate(app, "--jackpot-rate-per-address", rates.jackpot_per_address,
          "jackpot contributions and claims one client address may make");
  // Only noted during the parse and applied after it, so the flag wins over the rate options
  // wherever it stands on the command line.
  bool no_rate_limits = false;
  app.add_flag("--no-rate-limits", no_rate_limits, "turn every rate above off (for benchmarks); quotas and claim rules stay");
  server::ClaimRules& claims = options.storage.claims;
  app.add_option_function<int>(
         "--claim-window", [&claims](int s) { claims.window = std::chrono::seconds(s); },
         "seconds within which a client address must have contributed to a jackpot pool for its claim of that "
         "pool to be paid, 1 to 86400 (default 600); other claims are refused with 403")
      ->check(CLI::Range(1, 86400).description(""))
      ->type_name("S");
  // The range starts at 0, where --claim-window starts at 1: here 0 has a meaning of its own, no
  // wait between paid claims.
  app.add_option_function<int>(
         "--claim-interval", [&claims](int s) { claims.interval = std::chrono::seconds(s); },
         "seconds after a paid claim before the same client address is paid the same pool again, 0 to 604800 "
         "(default 3600; 0: no wait); earlier claims are refused with 429")
      ->check(CLI::Range(0, 604800).description(""))
      ->type_name("S");
  // These counts are stored as given, with no unit conversion; --max-avatar-bytes takes bytes,
  // while --min-free-disk below takes MiB.
  server::Quotas& quotas = options.storage.quotas;
  AddQuota(app, "--max-games-per-device", quotas.games_per_device,
           "games one device may hold a record, or an avatar, in");
  AddQuota(app, "--max-players-per-game", quotas.players_per_game, "player records one game may hold");
  AddQuota(app, "--max-avatars-per-game", quotas.avatars_per_game, "avatars one game may hold");
  AddQuota(app, "--max-games", quotas.games, "games the server keeps (records, avatars and a jackpot pool each)");
  AddQuota(app, "--max-players", quotas.players, "player records the server keeps in all");
  AddQuota(app, "--max-avatars", quotas.avatars, "avatars the server keeps in all");
  AddQuota(app, "--max-avatar-bytes", quotas.avatar_bytes, "bytes of avatars the server keeps in all");
  // The shift by 20 turns MiB into bytes: 256 becomes 268435456. The largest value accepted, 2^20
  // MiB, becomes 2^40 bytes, far inside 64 bits, so the range check also rules out overflow.
  app.add_option_function<std::uint64_t>(
         "--min-free-disk",
         [&options](std::uint64_t mb) { options.storage.min_free_disk_bytes = mb << 20; },
         "MiB of free space kept on the SQLite database's file system, 0 to 1048576 (default 256): below it new "
         "records and avatars are refused with 507, while the jackpot keeps its room")
      ->check(CLI::Range(std::uint64_t{0}, std::uint64_t{1} << 20).description(""))
      ->type_name("MB");
  // Collects the texts of every --trusted-proxy; they become networks only after the parse, where
  // a bad one can be quoted in the error.
  std::vector<std::string> proxies;
  app.add_option("--trusted-proxy", proxies,
                 "ADDRESS or ADDRESS/BITS of a load balancer (repeatable): its requests are counted for the client "
                 "that its X-Forwarded-For names, and its connections not held to the per-address limit; nobody "
                 "else's X-Forwarded-For counts (default: none)")
      ->type_name("NET");
  app.add_option("--ranking-reads", options.ranking_reads,
                 "ranking queries at once, 1 to 1024 (default: half the cores the process may use, at least 1; on "
                 "PostgreSQL, where the database's processors run them, 16: half its sessions), "
                 "on threads of lower priority than the writers and the connections; more wait, so that reads "
                 "never take the processors from the jackpot's writer")
      ->check(CLI::Range(1, 1024).description(""))
      ->type_name("N");
  // Must come after the last option is added, or a later one keeps its text on one long line. The
  // filter accepts everything, so the built-in --help is wrapped as well.
  for (CLI::Option* option : app.get_options([](CLI::Option*) { return true; })) {
    option->description(Wrap(option->get_description()));
  }
  // Wrap is applied to option texts only, so the footer carries its own line breaks.
  app.footer(
      "Requests over 1 MiB and 64 KiB of body are refused with 413; an avatar request for several byte\n"
      "ranges is answered with the whole picture. An avatar upload must be a JPEG of at most 1 MiB, sides\n"
      "of 1 to 4096 pixels, at most 32 scans and 512 segments, that decodes within 128 MiB and 2 s of\n"
      "processor time; the server stores its own baseline encoding of it, its shorter side 128 pixels.");

  // CallForHelp is itself a kind of ParseError, so its catch must stand first; otherwise --help
  // would be reported as a failure with status 2 instead of printing the help and returning 0.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    return Fail(e.what());
  }
  // The number alone cannot tell a default from the same number typed by the user, so the server
  // is told whether the option was there: `--max-connections 20000` sets this, leaving the option
  // out does not.
  options.max_connections_given = app.count("--max-connections") > 0;
  // Replaces all five rates, including any set on the command line, with empty rules. Quotas and
  // claim rules live in options.storage and are not touched.
  if (no_rate_limits) options.rates = server::RateLimits{{}, {}, {}, {}, {}};
  for (const std::string& proxy : proxies) {
    const auto network = server::http::ParseNetwork(proxy);
    // The first bad entry ends the program before RunServer is reached, so the server never starts
    // with only part of the list.
    if (!network) return Fail("--trusted-proxy wants ADDRESS or ADDRESS/BITS, got \"" + proxy + "\"");
    options.trusted_proxies.push_back(*network);
  }
  // Without the flag, commit_mode keeps the default it has in ServerOptions.
  if (no_group_commit) options.commit_mode = server::JackpotCommitter::Mode::kPerRequest;
  const auto address = server::ParseListenAddress(listen);
  if (!address) return Fail("--listen wants HOST:PORT, got \"" + listen + "\"");
  options.host = address->first;
  options.port = address->second;
  // Blocks of options end here: `options` is complete, with host, port and networks parsed, before
  // the server sees it.
  return server::RunServer(options);
}
