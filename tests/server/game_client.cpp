/*
 * Speaks the game's HTTP protocol for the tests and starts servers for the back-end fixture. The
 * record and jackpot helpers post a form, throw when no reply comes and otherwise hand back the
 * body, with a wrong status recorded as a test failure. The avatar upload returns the raw result
 * instead, so a test can expect a refusal.
 */
#include "game_client.h"

namespace server_test {

Fields RecordFields(const std::string& type, const std::string& game, const Player& player) {
  return {{"type", type},          {"game", game},           {"name", player.name},
          {"device", player.device}, {"exp", player.exp},     {"level", player.level},
          {"credit", player.credit}, {"avatar", player.avatar}};
}

nlohmann::json GetRank(httplib::Client& client, const std::string& game, const Player& player) {
  const auto res = PostForm(client, "/SLOTs/PHP/Control.php", RecordFields("getrank", game, player));
  // An empty result must not be dereferenced, and gtest's ASSERT macros cannot return from a
  // non-void function, so a throw ends the test here.
  if (!res) throw std::runtime_error("getrank: no reply");
  EXPECT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
  // A failed EXPECT does not stop the function, so a body that is not JSON still gets here and
  // makes parse throw.
  return nlohmann::json::parse(res->body);
}

std::string Update(httplib::Client& client, const std::string& game, const Player& player) {
  const auto res = PostForm(client, "/SLOTs/PHP/Control.php", RecordFields("update", game, player));
  if (!res) throw std::runtime_error("update: no reply");
  EXPECT_EQ(res->status, 200) << res->body;
  return res->body;
}

std::string Jackpot(httplib::Client& client, const std::string& game, const std::string& add,
                    bool win) {
  const auto res = PostForm(client, "/SLOTs/PHP/jackpot.php",
                            {{"name", game}, {"add", add}, {"isJackpot", win ? "True" : "False"}});
  if (!res) throw std::runtime_error("jackpot: no reply");
  EXPECT_EQ(res->status, 200) << res->body;
  return res->body;
}

httplib::Result UploadAvatar(httplib::Client& client, const std::string& game,
                             const std::string& device, const std::string& jpeg) {
  // The empty file names make the first two plain form fields; device "old" sends its picture as
  // "old.jpg".
  const httplib::MultipartFormDataItems items{
      {"game", game, "", ""},
      {"device", device, "", ""},
      {"fileUpload", jpeg, device + ".jpg", "application/octet-stream"}};
  return client.Post("/SLOTs/PHP/uploadPNG.php", items);
}

void BackendTest::SetUp() {
  std::string why_not;
  database_ = TestDatabase::Make(GetParam(), &why_not);
  // A skip in SetUp keeps the test body from running, so StartServer can rely on database_ being
  // set.
  if (!database_) GTEST_SKIP() << why_not;
}

std::unique_ptr<ServerProcess> BackendTest::StartServer(const std::vector<std::string>& extra,
                                                        const std::string& log_path) const {
  std::vector<std::string> args{"--db", database_->Url()};
  args.insert(args.end(), extra.begin(), extra.end());
  return std::make_unique<ServerProcess>(args, std::map<std::string, std::string>{}, log_path);
}

}  // namespace server_test
