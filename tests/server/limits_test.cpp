// The limits against the real server: jackpot claims, rates per address and per device, quotas,
// limits shared by two servers on one database, and clients behind a trusted proxy. Clients come
// from different loopback addresses where the per-address limits must not hide what is tested.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game_client.h"
#include "raw_connection.h"

namespace server_test {
namespace {

constexpr const char* kJackpotPath = "/SLOTs/PHP/jackpot.php";
constexpr const char* kControlPath = "/SLOTs/PHP/Control.php";

struct Reply {
  int status = -1;
  std::string retry_after;  // the Retry-After header, if any
  std::string body;
};

// One request on a connection of its own from loopback address `from`.
Reply Send(int port, const std::string& from, const std::string& request) {
  RawConnection c(port, from);
  if (!c.Send(request)) return {};
  const std::string all = c.ReadAll();
  const std::size_t end = all.find("\r\n\r\n");
  if (end == std::string::npos || all.size() < 12) return {};
  Reply reply;
  reply.status = std::atoi(all.c_str() + 9);
  const std::string head = all.substr(0, end);
  const std::size_t at = head.find("\r\nRetry-After: ");
  if (at != std::string::npos) reply.retry_after = head.substr(at + 15, head.find("\r\n", at + 2) - at - 15);
  reply.body = all.substr(end + 4);
  return reply;
}

std::string Post(const std::string& path, const std::string& body, const std::string& headers = "",
                 const std::string& type = "application/x-www-form-urlencoded") {
  return "POST " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: " + type +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers + "\r\n" + body;
}
std::string JackpotPost(const std::string& game, const std::string& add, bool win, const std::string& headers = "") {
  return Post(kJackpotPath, FormBody({{"name", game}, {"add", add}, {"isJackpot", win ? "True" : "False"}}), headers);
}
std::string RecordPost(const std::string& game, const std::string& device, const std::string& credit) {
  return Post(kControlPath, FormBody(RecordFields("update", game, Player{.device = device, .credit = credit})));
}
std::string UploadPost(const std::string& game, const std::string& device, const std::string& jpeg) {
  const std::string b = "limits-boundary";
  const std::string body = "--" + b + "\r\nContent-Disposition: form-data; name=\"game\"\r\n\r\n" + game + "\r\n--" + b +
                           "\r\nContent-Disposition: form-data; name=\"device\"\r\n\r\n" + device + "\r\n--" + b +
                           "\r\nContent-Disposition: form-data; name=\"fileUpload\"; filename=\"" + device +
                           ".jpg\"\r\nContent-Type: application/octet-stream\r\n\r\n" + jpeg + "\r\n--" + b + "--\r\n";
  return Post("/SLOTs/PHP/uploadPNG.php", body, "", "multipart/form-data; boundary=" + b);
}

bool IsNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A refusal as the game must see it: an error status and a body that is no amount.
void ExpectRefused(const Reply& reply, int status) {
  EXPECT_EQ(reply.status, status) << reply.body;
  EXPECT_FALSE(IsNumber(reply.body.substr(0, 1))) << "the body must not read as an amount: " << reply.body;
  if (status == 429) {
    EXPECT_TRUE(IsNumber(reply.retry_after) && std::stol(reply.retry_after) >= 1) << "Retry-After: " << reply.retry_after;
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

using LimitsTest = BackendTest;
SLOTS_INSTANTIATE_BACKENDS(LimitsTest);

TEST_P(LimitsTest, TheClaimBurstPaysOneClaimAndAnAddressThatNeverContributedNothing) {
  const TempDir logs;
  auto server = StartServer({}, logs.path() + "/server.log");
  const int port = server->port();
  ASSERT_EQ(Send(port, "127.0.8.1", JackpotPost("Game", "45000", false)).body, "10045000");

  // An address that never contributed is refused, and changes nothing.
  ExpectRefused(Send(port, "127.0.8.2", JackpotPost("Game", "0", true)), 403);
  EXPECT_EQ(Send(port, "127.0.8.3", JackpotPost("Game", "0", false)).body, "10045000");

  // The burst: 100 claims in a row from the contributor's address, pipelined on one connection.
  RawConnection c(port, "127.0.8.1");
  std::string pipelined;
  const std::string one = FormBody({{"name", "Game"}, {"add", "0"}, {"isJackpot", "True"}});
  for (int i = 0; i < 100; ++i) {
    pipelined += "POST /SLOTs/PHP/jackpot.php HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                 "Content-Length: " + std::to_string(one.size()) + "\r\n\r\n" + one;
  }
  ASSERT_TRUE(c.Send(pipelined));
  const auto replies = c.ReadReplies(100);
  ASSERT_EQ(replies.size(), 100u);
  long long paid = 0;
  int answered = 0;
  for (const auto& [status, body] : replies) {
    if (status == 200) {
      ++answered;
      paid += std::stoll(body);
    } else {
      EXPECT_EQ(status, 429) << body;
      EXPECT_FALSE(IsNumber(body.substr(0, 1))) << body;
    }
  }
  EXPECT_EQ(answered, 1) << "at most one claim a claim interval";
  EXPECT_EQ(paid, 10045000) << "the pool once, not the refill";
  EXPECT_EQ(Send(port, "127.0.8.3", JackpotPost("Game", "0", false)).body, "10000000");

  EXPECT_EQ(server->Terminate(), 0);
  const std::string log = ReadFile(logs.path() + "/server.log");
  EXPECT_EQ(Count(log, "jackpot claim of Game by 127.0.8.1: paid 10045000"), 1) << log.substr(0, 2000);
  EXPECT_EQ(Count(log, "jackpot claim of Game by 127.0.8.1: refused"), 99);
  EXPECT_EQ(Count(log, "jackpot claim of Game by 127.0.8.2: refused"), 1) << "every claim is logged";
}

TEST_P(LimitsTest, AWriteOverItsRateIsRefusedWithRetryAfterAndChangesNothing) {
  auto server = StartServer({"--records-rate-per-device", "1/h,3", "--records-rate-per-address", "1/h,5",
                             "--jackpot-rate-per-address", "1/h,3", "--uploads-rate-per-device", "1/h,2"});
  const int port = server->port();
  const auto credit_of = [&](const std::string& device) -> std::string {
    const auto reply = Send(port, "127.0.9.99",
                            Post(kControlPath, FormBody(RecordFields("getrank", "Game", Player{.device = "looker"}))));
    const nlohmann::json ranking = nlohmann::json::parse(reply.body);
    for (const auto& row : ranking["Items"]) {

      if (row["User"] == device) return row["Credit"];
    }
    return "none";
  };

  // Per device: three posts, then 429 whatever address the fourth comes from.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(Send(port, "127.0.9.1", RecordPost("Game", "dev", std::to_string(i))).status, 200);
  ExpectRefused(Send(port, "127.0.9.2", RecordPost("Game", "dev", "4")), 429);
  EXPECT_EQ(credit_of("dev"), "3") << "the refused post changed nothing";

  // Per address: five posts of five devices, then 429; another address is served.
  for (int i = 1; i <= 5; ++i) {
    // (std::string().append: GCC 12 at -O3 warns falsely of overlapping copies in "literal" + string.)
    EXPECT_EQ(Send(port, "127.0.9.3", RecordPost("Game", std::string("d").append(std::to_string(i)), "1")).status, 200);
  }
  ExpectRefused(Send(port, "127.0.9.3", RecordPost("Game", "d6", "1")), 429);
  EXPECT_EQ(credit_of("d6"), "none");
  EXPECT_EQ(Send(port, "127.0.9.4", RecordPost("Game", "d6", "1")).status, 200);

  // The jackpot per address: three contributions count, the fourth neither counts nor is paid.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Send(port, "127.0.9.5", JackpotPost("Game", "10", false)).status, 200);
  ExpectRefused(Send(port, "127.0.9.5", JackpotPost("Game", "10", false)), 429);
  ExpectRefused(Send(port, "127.0.9.5", JackpotPost("Game", "0", true)), 429);
  EXPECT_EQ(Send(port, "127.0.9.6", JackpotPost("Game", "0", false)).body, "10000030");

  // Uploads per device: the third upload is refused and the second picture stays.
  EXPECT_EQ(Send(port, "127.0.9.7", UploadPost("Game", "pic", MakeSolidJpeg(64, 64, 230, 30, 30))).body, "Done");
  EXPECT_EQ(Send(port, "127.0.9.7", UploadPost("Game", "pic", MakeSolidJpeg(64, 64, 30, 30, 230))).body, "Done");
  ExpectRefused(Send(port, "127.0.9.8", UploadPost("Game", "pic", MakeSolidJpeg(64, 64, 30, 230, 30))), 429);
  const auto colour = JpegCentreColour(server->Client()->Get("/SLOTs/PHP/avatars/Game/pic.jpg")->body);
  EXPECT_LT(colour[0], 80);
  EXPECT_GT(colour[2], 180) << "still the second picture";
}

TEST_P(LimitsTest, QuotasAreRefusedWith403AndExistingPoolsGoOn) {
  auto server = StartServer({"--no-rate-limits", "--max-games-per-device", "2", "--max-players-per-game", "3",
                             "--max-games", "3", "--max-avatars-per-game", "1"});
  auto client = server->Client();
  const auto post = [&](const std::string& game, const std::string& device) {
    return PostForm(*client, kControlPath, RecordFields("update", game, Player{.device = device}));
  };
  const auto players = [&](const std::string& game) {
    return GetRank(*client, game, Player{.device = "d1"})["Items"].size();  // d1 is always there
  };
  EXPECT_EQ(Jackpot(*client, "G1", "100", false), "10000100");
  // A device in at most two games.
  EXPECT_EQ(post("G1", "d1")->status, 200);
  EXPECT_EQ(post("G2", "d1")->status, 200);
  const auto third = post("G3", "d1");
  EXPECT_EQ(third->status, 403);
  EXPECT_NE(third->body.find("quota"), std::string::npos) << third->body;
  // A game of at most three players; the players it has still update.
  EXPECT_EQ(post("G1", "d2")->status, 200);
  EXPECT_EQ(post("G1", "d3")->status, 200);
  EXPECT_EQ(post("G1", "d4")->status, 403);
  EXPECT_EQ(players("G1"), 3u);
  EXPECT_EQ(post("G1", "d2")->status, 200);
  // Three games in all (G1 and G2 so far): the pool of a third starts, a fourth game does not.
  EXPECT_EQ(Jackpot(*client, "G3", "5", false), "10000005");
  const auto fourth = PostForm(*client, kJackpotPath, {{"name", "G4"}, {"add", "5"}, {"isJackpot", "False"}});
  EXPECT_EQ(fourth->status, 403);
  EXPECT_EQ(Jackpot(*client, "G4", "0", false), "10000000") << "nothing was started";
  EXPECT_EQ(post("G4", "d9")->status, 403);
  // One avatar a game; its owner may replace it.
  EXPECT_EQ(UploadAvatar(*client, "G1", "d1", MakeJpeg(64, 64))->body, "Done");
  const auto second = UploadAvatar(*client, "G1", "d2", MakeJpeg(64, 64));
  EXPECT_EQ(second->status, 403);
  EXPECT_EQ(client->Get("/SLOTs/PHP/avatars/G1/d2.jpg")->status, 404);
  EXPECT_EQ(UploadAvatar(*client, "G1", "d1", MakeJpeg(128, 64))->body, "Done");
  // The pools there are take contributions and pay claims as ever.
  EXPECT_EQ(Jackpot(*client, "G1", "1", false), "10000101");
  EXPECT_EQ(Jackpot(*client, "G1", "0", true), "10000101");
}

TEST_P(LimitsTest, TwoServersOnOneDatabaseShareEveryLimit) {
  auto a = StartServer({"--jackpot-rate-per-address", "1/h,4", "--records-rate-per-device", "1/h,3"});
  auto b = StartServer({"--jackpot-rate-per-address", "1/h,4", "--records-rate-per-device", "1/h,3"});
  // A rate: four jackpot requests of one address in all, whichever server takes them.
  EXPECT_EQ(Send(a->port(), "127.0.10.1", JackpotPost("Game", "100", false)).status, 200);
  EXPECT_EQ(Send(b->port(), "127.0.10.1", JackpotPost("Game", "100", false)).status, 200);
  // A claim on one server after a contribution on the other is paid; one more on either is not.
  const Reply paid = Send(b->port(), "127.0.10.1", JackpotPost("Game", "0", true));
  EXPECT_EQ(paid.status, 200);
  EXPECT_EQ(paid.body, "10000200");
  ExpectRefused(Send(a->port(), "127.0.10.1", JackpotPost("Game", "0", true)), 429);
  ExpectRefused(Send(b->port(), "127.0.10.1", JackpotPost("Game", "1", false)), 429);  // its four are spent
  ExpectRefused(Send(a->port(), "127.0.10.1", JackpotPost("Game", "1", false)), 429);
  ExpectRefused(Send(a->port(), "127.0.10.2", JackpotPost("Game", "0", true)), 403);  // never contributed
  EXPECT_EQ(Send(a->port(), "127.0.10.3", JackpotPost("Game", "0", false)).body, "10000000");
  // A device's records: three in all.
  EXPECT_EQ(Send(a->port(), "127.0.10.4", RecordPost("Game", "dev", "1")).status, 200);
  EXPECT_EQ(Send(b->port(), "127.0.10.5", RecordPost("Game", "dev", "2")).status, 200);
  EXPECT_EQ(Send(a->port(), "127.0.10.6", RecordPost("Game", "dev", "3")).status, 200);
  ExpectRefused(Send(b->port(), "127.0.10.7", RecordPost("Game", "dev", "4")), 429);
}

TEST(Limits, OnlyATrustedProxyNamesTheClientOfItsRequests) {
  const TempDir dir;
  ServerProcess server({"--db", dir.path() + "/s.db", "--trusted-proxy", "127.0.11.1", "--jackpot-rate-per-address",
                        "1/h,2", "--max-connections-per-address", "2"});
  const int port = server.port();
  const std::string as_a = "X-Forwarded-For: 203.0.113.5\r\n";
  const std::string as_b = "X-Forwarded-For: 203.0.113.6\r\n";
  // Through the proxy, each client has its own bucket.
  EXPECT_EQ(Send(port, "127.0.11.1", JackpotPost("Game", "1", false, as_a)).status, 200);
  EXPECT_EQ(Send(port, "127.0.11.1", JackpotPost("Game", "1", false, as_a)).status, 200);
  ExpectRefused(Send(port, "127.0.11.1", JackpotPost("Game", "1", false, as_a)), 429);
  EXPECT_EQ(Send(port, "127.0.11.1", JackpotPost("Game", "1", false, as_b)).status, 200);
  // Anyone else's header counts for nothing: naming other clients gains no tokens, and a claim
  // "as" a contributor is the sender's own.
  EXPECT_EQ(Send(port, "127.0.11.2", JackpotPost("Game", "1", false, as_a)).status, 200);
  EXPECT_EQ(Send(port, "127.0.11.2", JackpotPost("Game", "1", false, as_b)).status, 200);
  ExpectRefused(Send(port, "127.0.11.2", JackpotPost("Game", "1", false, "X-Forwarded-For: 203.0.113.7\r\n")), 429);
  ExpectRefused(Send(port, "127.0.11.4", JackpotPost("Game", "0", true, as_b)), 403);
  // The proxy's own header must parse.
  EXPECT_EQ(Send(port, "127.0.11.1", JackpotPost("Game", "1", false, "X-Forwarded-For: nobody\r\n")).status, 400);
  // The proxy carries many clients: not held to the connections of one address.
  std::vector<std::unique_ptr<RawConnection>> open;
  for (int i = 0; i < 4; ++i) open.push_back(std::make_unique<RawConnection>(port, "127.0.11.1"));
  EXPECT_EQ(Send(port, "127.0.11.1", JackpotPost("Game", "0", false, as_b)).body, "10000005");
  open.clear();
  EXPECT_EQ(Send(port, "127.0.11.3", JackpotPost("Game", "0", false)).body, "10000005");
}

}  // namespace
}  // namespace server_test
