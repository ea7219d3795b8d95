// slots-server's command line, TLS, shutdown and where it keeps its data.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game_client.h"
#include "server_app.h"
#include "tls_cert.h"

namespace server_test {
namespace {

namespace fs = std::filesystem;

// Runs the real server binary and judges it from outside, by its exit code, its output and its
// replies. RunCommand serves the cases in which the program ends by itself, ServerProcess those in
// which it keeps serving; the address helpers are called directly. The exit codes keep the
// outcomes apart: 0 for help and a clean stop, 2 for refused arguments, 1 for a database that
// cannot be opened. Where data is stored, the temporary directory is declared before the server,
// so it outlives the process that uses it.
TEST(CommandLine, HelpDescribesEveryOption) {
  const CommandResult help = RunCommand({ServerBinary(), "--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* option : {"--listen", "--db", "--jackpot-seed", "--tls-cert", "--tls-key",
                             "--no-group-commit", "--threads", "--client-timeout"}) {
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  }
  // Every limit with its default.
  for (const auto& [option, default_text] : std::vector<std::pair<std::string, std::string>>{
           {"--io-threads", "default: one for each core"}, {"--head-timeout", "(default 10)"},
           {"--body-timeout", "(default 30)"}, {"--keep-alive-timeout", "(default 5)"},
           {"--stop-timeout", "(default 10)"}, {"--max-head-bytes", "(default 16384)"},
           {"--max-headers", "(default 100)"}, {"--max-connections", "(default 20000"},
           {"--max-connections-per-address", "(default 128)"}}) {
    // The line break, indent and closing space find the option's own entry: "--max-connections "
    // does not match "--max-connections-per-address".
    const std::size_t at = help.output.find("\n  " + option + " ");
    ASSERT_NE(at, std::string::npos) << option;
    // For the last option this is npos; the count next - at is then huge and substr stops at the
    // end of the text.
    const std::size_t next = help.output.find("\n  --", at + 1);
    std::string text;  // the option's lines, as one line
    // Runs of spaces and line breaks become one space, so a default that the help wraps onto a
    // second line is still found.
    for (const char c : help.output.substr(at, next - at)) {
      if (c != ' ' && c != '\n') text += c;
      else if (!text.empty() && text.back() != ' ') text += ' ';
    }
    EXPECT_NE(text.find(default_text), std::string::npos) << option << ": " << text;
  }
}

TEST(CommandLine, RefusesPlainHttpOnAddressesOtherMachinesReach) {
  const TempDir dir;
  // Two wildcard addresses, an address outside loopback and a host name; each must end the program
  // with a message that points to the TLS option.
  for (const char* listen : {"0.0.0.0:0", "[::]:0", "192.0.2.10:0", "example.com:0"}) {
    const CommandResult run =
        RunCommand({ServerBinary(), "--listen", listen, "--db", dir.path() + "/s.db"});
    EXPECT_EQ(run.exit_code, 2) << listen;
    EXPECT_NE(run.output.find("--tls-cert"), std::string::npos) << run.output;
  }
}

TEST(CommandLine, RejectsMalformedArguments) {
  const TempDir dir;
  const std::string db = dir.path() + "/s.db";
  // Several values miss by one: 65536 is past the highest port, 65535, and the long seed is 10^15
  // + 1. "::1:80" lacks the brackets that separate an IPv6 address from its port, and --tls-cert
  // comes without its key.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--jackpot-seed", "-5"}, {"--jackpot-seed", "abc"}, {"--jackpot-seed", "1000000000000001"},
           {"--listen", "localhost"}, {"--listen", "127.0.0.1:65536"}, {"--listen", "::1:80"},
           {"--threads", "1"}, {"--client-timeout", "0"}, {"--bogus"}, {"--db"}, {"--tls-cert", db},
           {"--head-timeout", "0"}, {"--max-headers", "0"}, {"--max-connections-per-address", "x"},
           {"--io-threads", "65"}, {"--threads=abc"}}) {
    // The leading --db is valid, so the arguments added after it are what gets refused.
    std::vector<std::string> argv{ServerBinary(), "--db", db};
    argv.insert(argv.end(), args.begin(), args.end());
    const CommandResult run = RunCommand(argv);
    EXPECT_EQ(run.exit_code, 2) << args.front() << ": " << run.output;
  }
}

TEST(CommandLine, ReportsADatabaseItCannotOpen) {
  const CommandResult run = RunCommand({ServerBinary(), "--listen", "127.0.0.1:0", "--db",
                                        "/nonexistent-dir/slots/server.db"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("SQLite"), std::string::npos) << run.output;
}

TEST(CommandLine, AddressesOnlyThisMachineReachesCountAsLoopback) {
  for (const char* host : {"127.0.0.1", "127.8.9.10", "localhost", "::1"}) {
    EXPECT_TRUE(server::IsLoopbackHost(host)) << host;
  }
  for (const char* host : {"0.0.0.0", "::", "128.0.0.1", "10.0.0.1", "::ffff:127.0.0.1x", "",
                           "localhost.example.com"}) {
    EXPECT_FALSE(server::IsLoopbackHost(host)) << host;
  }
  EXPECT_EQ(server::ParseListenAddress("127.0.0.1:8080"), (std::pair{std::string("127.0.0.1"), 8080}));
  // The brackets are needed to find the port but are not part of the host that comes back.
  EXPECT_EQ(server::ParseListenAddress("[::1]:0"), (std::pair{std::string("::1"), 0}));
  EXPECT_EQ(server::ParseListenAddress(":80"), std::nullopt);
  EXPECT_EQ(server::ParseListenAddress("host:"), std::nullopt);
  EXPECT_EQ(server::ParseListenAddress("host:8o"), std::nullopt);
}

TEST(Server, ServesHttpsWithTheGivenCertificate) {
  const TempDir dir;
  const std::string cert = dir.path() + "/cert.pem";
  const std::string key = dir.path() + "/key.pem";
  WriteSelfSignedCertificate(cert, key);
  ServerProcess server({"--db", dir.path() + "/s.db", "--tls-cert", cert, "--tls-key", key});

  httplib::SSLClient secure("127.0.0.1", server.port());
  // A self-signed certificate is its own issuer, so the client can verify the server by trusting
  // that same file.
  secure.set_ca_cert_path(cert.c_str());
  secure.enable_server_certificate_verification(true);
  const auto res = secure.Get("/healthz");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->body, "ok");
  EXPECT_FALSE(server.Client()->Get("/healthz")) << "plain HTTP must not be answered";
}

TEST(Server, StopsCleanlyOnSigtermAndKeepsEverythingForTheNextStart) {
  const TempDir dir;
  const std::vector<std::string> args{"--db", dir.path() + "/s.db"};
  const std::string picture = MakeJpeg(40, 30);
  {
    // The inner block ends the first server before a second one opens the same database.
    ServerProcess server(args);
    {
      auto client = server.Client();
      Jackpot(*client, "Game", "45000", false);
      Update(*client, "Game", Player{.device = "dev", .name = "Keeper", .exp = "77"});
      ASSERT_EQ(UploadAvatar(*client, "Game", "dev", picture)->body, "Done");
    }  // an idle kept-alive connection would hold the shutdown for its keep-alive timeout
    EXPECT_EQ(server.Terminate(), 0);
  }
  ServerProcess server(args);
  auto client = server.Client();
  // The seed of 10,000,000 plus the 45,000 added before the stop.
  EXPECT_EQ(Jackpot(*client, "Game", "0", false), "10045000");
  const auto ranking = GetRank(*client, "Game", Player{.device = "other"});
  EXPECT_EQ(ranking["Items"][0]["Name"], "Keeper");
  // The 40 x 30 upload is served at its stored size: 30 grows to 128, and 40 * 128 / 30 = 170.67
  // is cut to 170.
  EXPECT_EQ(JpegSize(client->Get("/SLOTs/PHP/avatars/Game/dev.jpg")->body), (std::pair{170, 128}));
}

TEST(Server, KeepsItsDefaultDatabaseInTheDataDirectory) {
  const TempDir dir;
  {
    // The three blocks go down the order of precedence: SLOTS_DATA_DIR is used as it is, then
    // XDG_DATA_HOME with "slots" below it, then .local/share/slots under HOME. An empty variable
    // counts as unset, which is how each block switches off the ones before it.
    ServerProcess server({}, {{"SLOTS_DATA_DIR", dir.path() + "/own"}});
    Jackpot(*server.Client(), "Game", "5", false);
  }
  EXPECT_TRUE(fs::exists(dir.path() + "/own/server.db"));
  {
    ServerProcess server({}, {{"SLOTS_DATA_DIR", ""}, {"XDG_DATA_HOME", dir.path() + "/xdg"}});
    Jackpot(*server.Client(), "Game", "5", false);
  }
  EXPECT_TRUE(fs::exists(dir.path() + "/xdg/slots/server.db"));
  {
    ServerProcess server({}, {{"SLOTS_DATA_DIR", ""}, {"XDG_DATA_HOME", ""}, {"HOME", dir.path()}});
    Jackpot(*server.Client(), "Game", "5", false);
  }
  EXPECT_TRUE(fs::exists(dir.path() + "/.local/share/slots/server.db"));
}

TEST(Server, OneCommitPerRequestModeIsExactToo) {
  const TempDir dir;
  ServerProcess server({"--db", dir.path() + "/s.db", "--no-group-commit", "--no-rate-limits"});
  constexpr int kClients = 16;
  constexpr int kEach = 50;
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    // c is copied because the loop goes on changing it while the thread runs; the server can be
    // captured by reference since every thread is joined before it goes away.
    clients.emplace_back([&, c] {
      auto client = server.Client();
      for (int i = 0; i < kEach; ++i) Jackpot(*client, "Game", std::to_string(c + 1), false);
    });
  }
  for (auto& t : clients) t.join();
  // 50 × (1 + 2 + … + 16)
  EXPECT_EQ(Jackpot(*server.Client(), "Game", "0", false), std::to_string(10'000'000 + kEach * 136));
}

}  // namespace
}  // namespace server_test
