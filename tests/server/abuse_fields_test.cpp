// Abusive requests beyond the plain bad values of bad_input_test.cpp: SQL metacharacters in every
// field of every endpoint, every field sent twice, the wrong content types, bodies over the limit
// and path tricks in device identifiers and file names. Each is refused with a 4xx reason and
// changes nothing, while the server goes on answering the next client; a player name may hold
// any printable text, metacharacters included, and is stored as it was sent.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game_client.h"

namespace server_test {
namespace {

using AbuseFieldsTest = BackendTest;
SLOTS_INSTANTIATE_BACKENDS(AbuseFieldsTest);

// What a request could have changed: the ranking, the pools of both games and the avatar.
struct State {
  std::vector<std::string> parts;
  bool operator==(const State&) const = default;
};
void PrintTo(const State& s, std::ostream* os) {
  for (const auto& p : s.parts) *os << p.substr(0, 300) << "\n";
}

State Take(httplib::Client& client) {
  State s;
  s.parts.push_back(GetRank(client, "Game", Player{.device = "observer"}).dump());
  s.parts.push_back(Jackpot(client, "Game", "0", false));
  s.parts.push_back(Jackpot(client, "Game2", "0", false));
  const auto avatar = client.Get("/SLOTs/PHP/avatars/Game/victim.jpg");
  s.parts.push_back(avatar ? std::to_string(avatar->status) + avatar->body : "no reply");
  return s;
}

const Player kRecord{.device = "victim", .name = "Changed", .exp = "999999", .level = "50", .credit = "1", .avatar = "2"};

struct Case {
  std::string name;
  std::function<httplib::Result(httplib::Client&)> send;
  int status = 400;
};

Case Form(std::string name, std::string path, Fields fields) {
  return {std::move(name), [path, fields](httplib::Client& c) { return PostForm(c, path, fields); }};
}
Case Raw(std::string name, std::string path, std::string body, std::string type, int status = 400) {
  return {std::move(name), [path, body, type](httplib::Client& c) { return c.Post(path, body, type); }, status};
}
Case Upload(std::string name, httplib::MultipartFormDataItems items) {
  return {std::move(name), [items](httplib::Client& c) { return c.Post("/SLOTs/PHP/uploadPNG.php", items); }};
}

Fields JackpotFields(const std::string& add = "5") { return {{"name", "Game"}, {"add", add}, {"isJackpot", "True"}}; }
Fields Set(Fields fields, const std::string& name, const std::string& value) {
  for (auto& f : fields)
    if (f.first == name) f.second = value;
  return fields;
}
httplib::MultipartFormDataItems UploadItems(const std::string& jpeg) {
  return {{"game", "Game", "", ""}, {"device", "victim", "", ""}, {"fileUpload", jpeg, "victim.jpg", "application/octet-stream"}};
}

const std::vector<std::string> kSqlTricks{"'; DROP TABLE players; --", "\" OR \"1\"=\"1", "x'); DELETE FROM jackpot; --",
                                          "%\\'*", "1;SELECT 1"};

std::vector<Case> Cases() {
  const std::string jpeg = MakeJpeg(16, 16);
  std::vector<Case> cases;
  const Fields record = RecordFields("update", "Game", kRecord);
  // SQL metacharacters in every field but the player name (which may hold them: see below).
  for (const std::string& trick : kSqlTricks) {
    for (const char* field : {"type", "game", "device", "exp", "level", "credit", "avatar"})
      cases.push_back(Form(std::string("record ") + field + "=" + trick, "/SLOTs/PHP/Control.php", Set(record, field, trick)));
    for (const char* field : {"name", "add", "isJackpot"})
      cases.push_back(Form(std::string("jackpot ") + field + "=" + trick, "/SLOTs/PHP/jackpot.php", Set(JackpotFields(), field, trick)));
    auto items = UploadItems(jpeg);
    items[0].content = trick;
    cases.push_back(Upload("upload game=" + trick, items));
    items = UploadItems(jpeg);
    items[1].content = trick;
    items[2].filename = trick + ".jpg";
    cases.push_back(Upload("upload device=" + trick, items));
  }
  // Every field twice with two values (the first or the second could be taken: neither is).
  // The same pair twice says nothing new; the HTTP library reads it once.
  const auto other = [](const std::string& v) { return v == "update" ? std::string("getrank") : v + "9"; };
  for (const auto& [field, value] : record) {
    Fields twice = record;
    twice.emplace_back(field, other(value));
    cases.push_back(Form("record with " + field + " twice", "/SLOTs/PHP/Control.php", twice));
  }
  for (const auto& [field, value] : JackpotFields()) {
    Fields twice = JackpotFields();
    twice.emplace_back(field, field == "isJackpot" ? "False" : other(value));
    cases.push_back(Form("jackpot with " + field + " twice", "/SLOTs/PHP/jackpot.php", twice));
  }
  for (std::size_t part = 0; part < 3; ++part) {
    auto items = UploadItems(jpeg);
    items.push_back(items[part]);  // parts are not merged, even when the same
    cases.push_back(Upload("upload with " + items[part].name + " twice", items));
  }
  // The wrong content types.
  const std::string body = FormBody(record);
  for (const char* type : {"text/plain", "multipart/form-data; boundary=x", "application/octet-stream", "",
                           "application/x-www-form"})
    cases.push_back(Raw(std::string("record as ") + type, "/SLOTs/PHP/Control.php", body, type));
  cases.push_back(Raw("jackpot as text", "/SLOTs/PHP/jackpot.php", FormBody(JackpotFields()), "text/plain"));
  cases.push_back(Raw("jackpot as JSON", "/SLOTs/PHP/jackpot.php", R"({"name":"Game","add":"5","isJackpot":"True"})",
                      "application/json"));
  cases.push_back(Raw("upload without boundary", "/SLOTs/PHP/uploadPNG.php", "--x\r\n\r\n", "multipart/form-data"));
  cases.push_back(Raw("upload as JSON", "/SLOTs/PHP/uploadPNG.php", "{}", "application/json"));
  // Bodies over the limit.
  cases.push_back(Form("jackpot far too large", "/SLOTs/PHP/jackpot.php", Set(JackpotFields(), "name", std::string(2 << 20, 'g'))));
  cases.back().status = 413;
  cases.push_back({"a body that claims to be huge and never comes", [](httplib::Client& c) {
                     httplib::Headers h{{"Content-Length", "99999999999"}};
                     return c.Post("/SLOTs/PHP/jackpot.php", h, "name=Game", "application/x-www-form-urlencoded");
                   }, 413});
  // Path tricks in device identifiers and file names.
  for (const char* device : {"/etc/passwd", "..\\victim", "victim\\..\\x", "%2e%2e%2fvictim", "victim%00", ".",
                             "..", "victim.jpg"}) {
    cases.push_back(Form(std::string("record device ") + device, "/SLOTs/PHP/Control.php", Set(record, "device", device)));
    auto items = UploadItems(jpeg);
    items[1].content = device;
    items[2].filename = std::string(device) + ".jpg";
    cases.push_back(Upload(std::string("upload device ") + device, items));
  }
  for (const char* file : {"../victim.jpg", "victim.jpg/../x.jpg", "/tmp/victim.jpg", "victim.JPG", "victim.jpg.png",
                           "victim.jpg\\..\\x"}) {
    auto items = UploadItems(jpeg);
    items[2].filename = file;
    cases.push_back(Upload(std::string("upload named ") + file, items));
  }
  for (const char* path : {"/SLOTs/PHP/avatars/Game/%252e%252e%252fvictim.jpg", "/SLOTs/PHP/avatars/Game/victim%00.jpg",
                           "/SLOTs/PHP/avatars/Game/..%5cvictim.jpg", "/SLOTs/PHP/avatars/Game//victim.jpg",
                           "/SLOTs/PHP/avatars/%2e%2e/victim.jpg"})
    cases.push_back({path, [path](httplib::Client& c) { return c.Get(path); }});
  return cases;
}

TEST_P(AbuseFieldsTest, EveryAbusiveRequestIsRefusedAndChangesNothing) {
  // A body that claims more than it sends is waited for until the client timeout.
  auto server = StartServer({"--client-timeout", "1", "--no-rate-limits"});
  auto client = server->Client();
  Update(*client, "Game", Player{.device = "victim", .name = "Victim", .exp = "100", .level = "3"});
  ASSERT_EQ(UploadAvatar(*client, "Game", "victim", MakeJpeg(32, 32))->body, "Done");
  Jackpot(*client, "Game", "45000", false);
  const State before = Take(*client);
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // The abuser on its own connection (a refused request may leave its body unread there).
    const auto res = c.send(*server->Client());
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status) << res->body;
    EXPECT_FALSE(res->body.empty()) << "a refusal says why";
    // A fresh connection: the server is right to close one left idle past its client timeout
    // while a slow abuser is waited for, and a request racing that close would get no reply.
    EXPECT_EQ(Take(*server->Client()), before) << "and the next client is served as before";
  }
}

TEST_P(AbuseFieldsTest, APlayerNameOfSqlMetacharactersIsStoredAsSentAndTouchesNothingElse) {
  auto server = StartServer({"--no-rate-limits"});
  auto client = server->Client();
  Update(*client, "Game", Player{.device = "victim", .name = "Victim", .exp = "100", .level = "3"});
  Jackpot(*client, "Game", "45000", false);
  for (const std::string& trick : kSqlTricks) {
    SCOPED_TRACE(trick);
    const State before = Take(*client);
    EXPECT_EQ(Update(*client, "Game", Player{.device = "trickster", .name = trick, .exp = "7"}), "Done");
    const nlohmann::json ranking = GetRank(*client, "Game", Player{.device = "observer"});
    int rows = 0;
    for (const auto& row : ranking["Items"]) {
      if (row["User"] == "trickster") {
        EXPECT_EQ(row["Name"], trick);
      }
      if (row["User"] == "victim") {
        EXPECT_EQ(row["Name"], "Victim");
      }
      ++rows;
    }
    EXPECT_EQ(rows, 3) << "victim, trickster and observer";
    EXPECT_EQ(Jackpot(*client, "Game", "0", false), "10045000");
    EXPECT_EQ(Take(*client).parts[3], before.parts[3]) << "the avatar";
  }
}

TEST_P(AbuseFieldsTest, AFormContentTypeWithItsCharsetIsStillAForm) {
  auto server = StartServer({"--no-rate-limits"});
  auto client = server->Client();
  const auto res = client->Post("/SLOTs/PHP/jackpot.php", FormBody(Set(JackpotFields("7"), "isJackpot", "False")),
                                "application/x-www-form-urlencoded; charset=UTF-8");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "10000007");
}

}  // namespace
}  // namespace server_test
