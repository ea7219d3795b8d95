// The server's operating endpoints and its log: /livez, /readyz and /healthz; /metrics counting
// requests, bytes, commits, pools and every limit's refusals by reason (checked with promtool); and
// the JSON request log, one line per request, never a body.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "game_client.h"
#include "pg_cluster.h"
#include "raw_connection.h"

namespace server_test {
namespace {

using namespace std::chrono_literals;

using OperationsTest = BackendTest;
SLOTS_INSTANTIATE_BACKENDS(OperationsTest);

TEST_P(OperationsTest, LiveReadyAndHealthAnswerAndRefuseWrites) {
  auto server = StartServer();
  auto client = server->Client();
  for (const auto& [path, body] : std::vector<std::pair<std::string, std::string>>{
           {"/livez", "ok"}, {"/readyz", "ready"}, {"/healthz", "ok"}}) {
    const auto res = client->Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 200) << path;
    EXPECT_EQ(res->body, body) << path;
    const auto post = client->Post(path, "", "text/plain");
    ASSERT_TRUE(post) << path;
    EXPECT_EQ(post->status, 405) << path;
    EXPECT_EQ(post->get_header_value("Allow"), "GET, HEAD") << path;
  }
}

// /readyz asks the database, /livez does not: with the database gone the process is alive but
// not ready, and it is ready again once the database is back.
TEST(ReadinessTest, ReadyFollowsTheDatabaseWhileLiveStays) {
  if (PgCluster::BinDir().empty()) GTEST_SKIP() << "PostgreSQL is not installed";
  auto cluster = std::make_unique<PgCluster>();
  ServerProcess server({"--db", cluster->Url()});
  auto client = server.Client();
  ASSERT_EQ(client->Get("/readyz")->status, 200);
  cluster.reset();  // stopped and deleted
  const auto ready = client->Get("/readyz");
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->status, 503);
  EXPECT_EQ(ready->body, "database unavailable");
  EXPECT_EQ(client->Get("/livez")->status, 200);
}

// The value of the sample `series` (name and labels exactly as exposed), if present.
std::optional<double> Sample(const std::string& metrics, const std::string& series) {
  std::istringstream lines(metrics);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() > series.size() && line.compare(0, series.size(), series) == 0 && line[series.size()] == ' ') {
      return std::stod(line.substr(series.size() + 1));
    }
  }
  return std::nullopt;
}

std::string Metrics(httplib::Client& client) {
  const auto res = client.Get("/metrics");
  if (!res || res->status != 200) return {};
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
  return res->body;
}

// Polls /metrics until `series` reaches `value` (the server counts a refusal when it acts on
// it, which may be a moment after the client saw it), at most 10 s.
std::string MetricsOnce(httplib::Client& client, const std::string& series, double value) {
  std::string text;
  for (int i = 0; i < 200; ++i) {
    text = Metrics(client);
    if (Sample(text, series) == value) break;
    std::this_thread::sleep_for(50ms);
  }
  return text;
}

// promtool's verdict on an exposition: empty when it passes.
std::string PromtoolProblems(const std::string& metrics, const std::string& dir) {
  const std::string file = dir + "/metrics.txt";
  std::ofstream(file) << metrics;
  const CommandResult check = RunCommand({"sh", "-c", "promtool check metrics < '" + file + "'"});
  return check.exit_code == 0 ? std::string() : "exit " + std::to_string(check.exit_code) + ": " + check.output;
}

TEST(MetricsTest, CountsRequestsCommitsPoolsAndEveryRefusalByReasonInPrometheusFormat) {
  TempDir dir;
  ServerProcess server({"--db", dir.path() + "/server.db", "--head-timeout", "1", "--body-timeout", "1"});
  auto client = server.Client();
  for (const char* add : {"5", "7", "11"}) Jackpot(*client, "Game", add, false);
  ASSERT_EQ(PostForm(*client, "/SLOTs/PHP/Control.php", {{"type", "update"}})->status, 400);  // bad input

  // One refusal of each limit of the HTTP layer, each from its own loopback address.
  const std::string host = "Host: 127.0.0.1\r\n";
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"head_too_large", "GET /livez HTTP/1.1\r\n" + host + "X-Big: " + std::string(20000, 'a') + "\r\n\r\n"},
      {"too_many_headers", [&] {
         std::string head = "GET /livez HTTP/1.1\r\n" + host;
         for (int i = 0; i < 101; ++i) head += "X-" + std::to_string(i) + ": 1\r\n";
         return head + "\r\n";
       }()},
      {"body_too_large", "POST /SLOTs/PHP/jackpot.php HTTP/1.1\r\n" + host + "Content-Length: 9000\r\n\r\nname="},
      {"bad_framing", "POST /SLOTs/PHP/jackpot.php HTTP/1.1\r\n" + host + "Content-Length: 1\r\nContent-Length: 1\r\n\r\nx"},
  };
  int address = 10;
  for (const auto& [reason, request] : refused) {
    RawConnection raw(server.port(), "127.0.2." + std::to_string(address++));
    raw.Send(request);
    EXPECT_TRUE(raw.ClosedByServer()) << reason;
  }
  // A head and a body that never end are cut off at their deadlines (1 s).
  RawConnection slow_head(server.port(), "127.0.2.30");
  slow_head.Send("GET /livez HTTP/1.1\r\n");
  RawConnection slow_body(server.port(), "127.0.2.31");
  slow_body.Send("POST /SLOTs/PHP/jackpot.php HTTP/1.1\r\n" + host + "Content-Length: 40\r\n\r\nname=");
  EXPECT_TRUE(slow_head.ClosedByServer());
  EXPECT_TRUE(slow_body.ClosedByServer());

  const std::string metrics = MetricsOnce(*client, "slots_http_refused_total{reason=\"body_timeout\"}", 1);
  for (const auto& [reason, request] : refused) {
    EXPECT_EQ(Sample(metrics, "slots_http_refused_total{reason=\"" + reason + "\"}"), 1) << reason;
  }
  EXPECT_EQ(Sample(metrics, "slots_http_refused_total{reason=\"head_timeout\"}"), 1);
  EXPECT_EQ(Sample(metrics, "slots_http_refused_total{reason=\"body_timeout\"}"), 1);
  EXPECT_EQ(Sample(metrics, "slots_http_refused_total{reason=\"bad_input\"}"), 1);

  EXPECT_EQ(Sample(metrics, "slots_http_requests_total{endpoint=\"jackpot\",status=\"200\"}"), 3);
  EXPECT_EQ(Sample(metrics, "slots_http_requests_total{endpoint=\"record\",status=\"400\"}"), 1);
  EXPECT_EQ(Sample(metrics, "slots_http_request_duration_seconds_count{endpoint=\"jackpot\"}"), 3);
  EXPECT_EQ(Sample(metrics, "slots_http_request_duration_seconds_bucket{endpoint=\"jackpot\",le=\"+Inf\"}"), 3);
  // Three contributions one after another: three commits of one request each.
  EXPECT_EQ(Sample(metrics, "slots_jackpot_commit_requests_count"), 3);
  EXPECT_EQ(Sample(metrics, "slots_jackpot_commit_requests_bucket{le=\"1\"}"), 3);
  EXPECT_EQ(Sample(metrics, "slots_jackpot_commit_requests_sum"), 3);
  EXPECT_EQ(Sample(metrics, "slots_jackpot_pool_credits{game=\"Game\"}"), 10000023);
  EXPECT_GT(Sample(metrics, "slots_http_received_bytes_total").value_or(0), 20000 + 101 * 8);
  EXPECT_GT(Sample(metrics, "slots_http_sent_bytes_total").value_or(0), 0);
  EXPECT_GE(Sample(metrics, "slots_http_open_connections").value_or(0), 1);
  EXPECT_EQ(PromtoolProblems(metrics, dir.path()), "");
}

// Each limit of the game's own rules is counted under its reason: over a quota, a claim without
// a contribution and one too soon after the last, over a rate, low on disk, bad input, a picture
// out of its bounds.
TEST(MetricsTest, CountsEveryRefusalOfTheGamesLimitsByReason) {
  TempDir dir;
  ServerProcess server({"--db", dir.path() + "/server.db", "--max-games-per-device", "1", "--records-rate-per-device",
                        "1/h,2"});
  auto client = server.Client();
  const auto status = [](const httplib::Result& res) { return res ? res->status : 0; };
  const auto record = [&](const std::string& game, const std::string& device) {
    return status(PostForm(*client, "/SLOTs/PHP/Control.php", RecordFields("update", game, Player{device})));
  };
  const auto jackpot = [&](const std::string& add, const std::string& win) {
    return status(PostForm(*client, "/SLOTs/PHP/jackpot.php", {{"name", "Game"}, {"add", add}, {"isJackpot", win}}));
  };
  EXPECT_EQ(record("Game", "a"), 200);
  EXPECT_EQ(record("Game2", "a"), 403);  // quota: one game a device
  EXPECT_EQ(record("Game", "b"), 200);
  EXPECT_EQ(record("Game", "b"), 200);
  EXPECT_EQ(record("Game", "b"), 429);  // rate: two posts of a device
  EXPECT_EQ(jackpot("0", "True"), 403);  // claim without a contribution
  EXPECT_EQ(jackpot("5", "False"), 200);
  EXPECT_EQ(jackpot("0", "True"), 200);
  EXPECT_EQ(jackpot("5", "False"), 200);
  EXPECT_EQ(jackpot("0", "True"), 429);  // a second claim within the claim interval
  EXPECT_EQ(jackpot("x", "False"), 400);  // bad input
  EXPECT_EQ(status(UploadAvatar(*client, "Game", "c", "not a picture")), 400);  // bad picture

  // Below the kept free space (1 TiB, more than the test machines have) a new record is refused.
  ServerProcess full({"--db", dir.path() + "/full.db", "--min-free-disk", "1048576"});
  auto full_client = full.Client();
  EXPECT_EQ(status(PostForm(*full_client, "/SLOTs/PHP/Control.php", RecordFields("update", "Game", Player{"d"}))), 507);
  EXPECT_EQ(Sample(MetricsOnce(*full_client, "slots_http_refused_total{reason=\"low_disk\"}", 1),
                   "slots_http_refused_total{reason=\"low_disk\"}"),
            1);

  const std::string metrics = MetricsOnce(*client, "slots_http_refused_total{reason=\"bad_picture\"}", 1);
  for (const char* reason : {"quota", "rate_limited", "claim_window", "claim_interval", "bad_input", "bad_picture"}) {
    EXPECT_EQ(Sample(metrics, std::string("slots_http_refused_total{reason=\"") + reason + "\"}"), 1) << reason;
  }
  // The five record posts one after another: five group commits of one post each (the refused
  // ones too: a refusal is settled in the commit).
  EXPECT_EQ(Sample(metrics, "slots_record_commit_posts_count"), 5);
  EXPECT_EQ(Sample(metrics, "slots_record_commit_posts_bucket{le=\"1\"}"), 5);
  EXPECT_EQ(Sample(metrics, "slots_record_failed_commits_total"), 0);
  EXPECT_EQ(PromtoolProblems(metrics, dir.path()), "");
}

TEST(MetricsTest, CountsConnectionsRefusedByEitherConnectionLimit) {
  TempDir dir;
  ServerProcess server({"--db", dir.path() + "/server.db", "--max-connections", "5", "--max-connections-per-address",
                        "2", "--keep-alive-timeout", "60", "--client-timeout", "60"});
  // The observer's connection, kept open, so that reading the metrics needs no new one.
  auto client = server.Client();
  ASSERT_EQ(client->Get("/livez")->status, 200);
  std::vector<std::unique_ptr<RawConnection>> held;
  // Two from one address; a third from it is one too many for the address.
  for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<RawConnection>(server.port(), "127.0.3.1"));
  EXPECT_TRUE(held.back()->ClosedByServer());
  held.pop_back();
  // Two more from others fill the server; one more is one too many in all.
  for (const char* from : {"127.0.3.2", "127.0.3.3", "127.0.3.4"}) held.push_back(std::make_unique<RawConnection>(server.port(), from));
  EXPECT_TRUE(held.back()->ClosedByServer());

  const std::string metrics = MetricsOnce(*client, "slots_http_refused_total{reason=\"connections\"}", 1);
  EXPECT_EQ(Sample(metrics, "slots_http_refused_total{reason=\"connections_per_address\"}"), 1);
  EXPECT_EQ(Sample(metrics, "slots_http_refused_total{reason=\"connections\"}"), 1);
  EXPECT_EQ(Sample(metrics, "slots_http_open_connections"), 5);
  EXPECT_EQ(PromtoolProblems(metrics, dir.path()), "");
}

// Sends this process's stderr (and so a child's started meanwhile) to `path` while it lives.
class StderrToFile {
 public:
  explicit StderrToFile(const std::string& path) {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  StderrToFile(const StderrToFile&) = delete;
  StderrToFile& operator=(const StderrToFile&) = delete;
  ~StderrToFile() {
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

 private:
  int saved_ = -1;
};

TEST(RequestLogTest, JsonFormatWritesOneLinePerRequestAndEventWithoutBodies) {
  TempDir dir;
  const std::string log = dir.path() + "/stderr.log";
  std::unique_ptr<ServerProcess> server;
  {
    StderrToFile redirect(log);
    server = std::make_unique<ServerProcess>(std::vector<std::string>{"--db", dir.path() + "/server.db", "--log-format", "json"});
  }
  auto client = server->Client();
  const std::string secret_name = "SecretName";
  Update(*client, "Game", Player{.device = "logged", .name = secret_name, .exp = "77"});
  const std::string picture = MakeJpeg(64, 64);
  ASSERT_EQ(UploadAvatar(*client, "Game", "logged", picture)->status, 200);
  const auto avatar = client->Get("/SLOTs/PHP/avatars/Game/logged.jpg");
  ASSERT_TRUE(avatar);
  ASSERT_EQ(avatar->status, 200);
  ASSERT_EQ(client->Get("/nothing-here")->status, 404);
  EXPECT_EQ(server->Terminate(), 0);

  std::ifstream in(log);
  std::vector<nlohmann::json> requests;
  std::vector<std::string> events;
  std::string line;
  while (std::getline(in, line)) {
    EXPECT_EQ(line.find(secret_name), std::string::npos) << "a form's field in the log: " << line;
    const auto entry = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    ASSERT_TRUE(entry.is_object()) << "not a JSON line: " << line;
    ASSERT_TRUE(entry.contains("time") && entry.contains("event")) << line;
    EXPECT_TRUE(entry["time"].get<std::string>().ends_with("Z")) << line;
    if (entry["event"] == "request") {
      requests.push_back(entry);
    } else {
      events.push_back(entry["event"].get<std::string>());
    }
  }
  ASSERT_EQ(requests.size(), 4u);
  const std::vector<std::tuple<std::string, std::string, int>> expected = {
      {"POST", "record", 200}, {"POST", "upload", 200}, {"GET", "avatar", 200}, {"GET", "other", 404}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [method, endpoint, status] = expected[i];
    EXPECT_EQ(requests[i]["method"], method);
    EXPECT_EQ(requests[i]["endpoint"], endpoint);
    EXPECT_EQ(requests[i]["status"], status);
    EXPECT_EQ(requests[i]["client"], "127.0.0.1");
    EXPECT_GE(requests[i]["latency_ms"].get<double>(), 0);
  }
  EXPECT_EQ(requests[1]["path"], "/SLOTs/PHP/uploadPNG.php");
  EXPECT_GT(requests[1]["bytes_in"].get<std::size_t>(), picture.size());  // counted, not copied
  EXPECT_EQ(requests[2]["bytes_out"].get<std::size_t>(), avatar->body.size());
  EXPECT_EQ(events, (std::vector<std::string>{"listening", "drained", "stopped"}));
}

}  // namespace
}  // namespace server_test
