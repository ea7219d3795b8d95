// The four game endpoints against the real server, on each database back-end.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "avatar_picture.h"
#include "game_client.h"

namespace server_test {
namespace {

using ApiTest = BackendTest;
// Value-parameterized tests run only when their suite is instantiated, so this line gives every
// TEST_P below its back-ends. Each test starts its own server and builds up the records it needs
// through requests.
SLOTS_INSTANTIATE_BACKENDS(ApiTest);

// Gathers one member from every row in reply order, so a single comparison checks the order and
// the number of rows together. A missing member, or one that is not a string (such as the numeric
// Level), throws and fails the test.
std::vector<std::string> Column(const nlohmann::json& reply, const char* member) {
  std::vector<std::string> values;
  for (const auto& row : reply.at("Items")) values.push_back(row.at(member).get<std::string>());
  return values;
}

// The reply holds eleven rows: p13 down to p4, then the asker. The players p3, p2 and p1 (4000,
// 3000 and 2000) are ahead of 1500 but not listed, so the last rank jumps from 10 to 10 + 3 + 1 =
// 14.
TEST_P(ApiTest, RankingHoldsTheTopTenThenTheAskersOwnRowWithItsRealRank) {
  auto server = StartServer();
  auto client = server->Client();
  // Fourteen players with 1000, 2000, … 14000 experience.
  for (int i = 0; i < 14; ++i) {
    // (std::string().append: GCC 12 at -O3 warns falsely of overlapping copies in "literal" + string.)
    Player p{.device = std::string("p").append(std::to_string(i)), .name = std::string("Name").append(std::to_string(i)),
             .exp = std::to_string(1000 * (i + 1)), .level = std::to_string(i + 1),
             .credit = std::to_string(100 + i), .avatar = std::to_string(i % 5)};
    EXPECT_EQ(Update(*client, "Game", p), "Done");
  }
  // 1500 lies between p0 and p1: thirteen players are ahead.
  const Player me{.device = "me", .name = "Me", .exp = "1500", .level = "2", .credit = "42.5",
                  .avatar = "me"};
  // No Update was sent for "me": the ranking request itself brings the record that must be ranked.
  const nlohmann::json reply = GetRank(*client, "Game", me);

  EXPECT_EQ(Column(reply, "User"), (std::vector<std::string>{"p13", "p12", "p11", "p10", "p9", "p8",
                                                              "p7", "p6", "p5", "p4", "me"}));
  EXPECT_EQ(Column(reply, "Rank"), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7",
                                                              "8", "9", "10", "14"}));
  const auto& top = reply["Items"][0];
  // Comparing the whole object also catches missing or extra members and changed types: Level is a
  // number, while EXP, Rank and Credit are strings. For i = 13 the credit is 100 + 13 and the
  // avatar 13 % 5 = 3.
  EXPECT_EQ(top, (nlohmann::json{{"User", "p13"}, {"Name", "Name13"}, {"EXP", "14000"},
                                 {"Level", 14}, {"Rank", "1"}, {"Credit", "113"},
                                 {"Avatar", "3"}}));
  const auto& own = reply["Items"][10];
  EXPECT_EQ(own, (nlohmann::json{{"User", "me"}, {"Name", "Me"}, {"EXP", "1500"}, {"Level", 2},
                                 {"Rank", "14"}, {"Credit", "42.5"}, {"Avatar", "me"}}));
}

// With 200 between 300 and 100, the asker already stands second in the list, so a further row for
// it would be a duplicate.
TEST_P(ApiTest, AskerAmongTheTopTenGetsNoExtraRow) {
  auto server = StartServer();
  auto client = server->Client();
  for (const char* exp : {"300", "100"}) {
    Update(*client, "Game", Player{.device = std::string("e") + exp, .exp = exp});
  }
  const nlohmann::json reply = GetRank(*client, "Game", Player{.device = "me", .exp = "200"});
  EXPECT_EQ(Column(reply, "User"), (std::vector<std::string>{"e300", "me", "e100"}));
  EXPECT_EQ(Column(reply, "Rank"), (std::vector<std::string>{"1", "2", "3"}));
}

// Experience decides first, so "richer" leads in spite of its level 1. Among the three with 500,
// level 3 beats level 2, and "first" stays ahead of "later" although its record was written last.
TEST_P(ApiTest, TiesGoToTheHigherLevelThenToTheEarlierFirstRegistration) {
  auto server = StartServer();
  auto client = server->Client();
  Update(*client, "Game", Player{.device = "first", .exp = "500", .level = "2"});
  Update(*client, "Game", Player{.device = "higher", .exp = "500", .level = "3"});
  Update(*client, "Game", Player{.device = "later", .exp = "500", .level = "2"});
  Update(*client, "Game", Player{.device = "richer", .exp = "700", .level = "1"});
  // Updating a record keeps its first registration.
  Update(*client, "Game", Player{.device = "first", .name = "Renamed", .exp = "500", .level = "2"});

  const nlohmann::json reply = GetRank(*client, "Game", Player{.device = "richer", .exp = "700"});
  EXPECT_EQ(Column(reply, "User"), (std::vector<std::string>{"richer", "higher", "first", "later"}));
  EXPECT_EQ(reply["Items"][2]["Name"], "Renamed");
}

// The expected ranks follow from ten players at 9000: "higher" is 11th by its level, the three of
// level 2 take 12 to 14 in order of registration, and "lower" is 15th. "behind" comes last with
// 400, although it has the highest level of the six and registered before the others.
TEST_P(ApiTest, TheRankBelowTheTopTenCountsTiesByLevelThenFirstRegistration) {
  auto server = StartServer();
  auto client = server->Client();
  for (int i = 0; i < 10; ++i) Update(*client, "Game", Player{.device = "top" + std::to_string(i), .exp = "9000"});
  // Registered in this order, all below the top ten.
  Update(*client, "Game", Player{.device = "behind", .exp = "400", .level = "9"});
  Update(*client, "Game", Player{.device = "earlier", .exp = "500", .level = "2"});
  Update(*client, "Game", Player{.device = "me", .exp = "500", .level = "2"});
  Update(*client, "Game", Player{.device = "later", .exp = "500", .level = "2"});
  Update(*client, "Game", Player{.device = "higher", .exp = "500", .level = "3"});
  Update(*client, "Game", Player{.device = "lower", .exp = "500", .level = "1"});
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"higher", "11"}, {"earlier", "12"}, {"me", "13"}, {"later", "14"}, {"lower", "15"}, {"behind", "16"}};
  for (const auto& [device, rank] : expected) {
    // A ranking request also updates the asker's record, so each asker must repeat its stored
    // experience and level. Were "higher" to ask with level 2, it would fall behind "later" and
    // spoil the ranks that follow.
    const Player asker{.device = device, .exp = device == "behind" ? "400" : "500",
                       .level = device == "higher" ? "3" : device == "lower" ? "1" : device == "behind" ? "9" : "2"};
    const nlohmann::json reply = GetRank(*client, "Game", asker);
    // Must stop the test on failure, since the lines below read index 10 without a bounds check.
    ASSERT_EQ(reply["Items"].size(), 11u) << device;
    EXPECT_EQ(reply["Items"][10]["User"], device);
    EXPECT_EQ(reply["Items"][10]["Rank"], rank) << device;
  }
}

// Compared as text, "9" would stand above "10". The largest value is 2^63 - 1, which a double
// cannot hold exactly, so the unchanged EXP digits also rule out a detour through floating point.
TEST_P(ApiTest, ExperienceOrdersAsANumberUpToSixtyFourBits) {
  auto server = StartServer();
  auto client = server->Client();
  Update(*client, "Game", Player{.device = "nine", .exp = "9"});
  Update(*client, "Game", Player{.device = "big", .exp = "9223372036854775807"});
  const nlohmann::json reply = GetRank(*client, "Game", Player{.device = "ten", .exp = "10"});
  EXPECT_EQ(Column(reply, "User"), (std::vector<std::string>{"big", "ten", "nine"}));
  EXPECT_EQ(reply["Items"][0]["EXP"], "9223372036854775807");
}

// The request carries new values for a device already stored, and the reply must show them in a
// single row: the old record is replaced, not joined by a second one.
TEST_P(ApiTest, GetrankReflectsTheRecordItCarriesAndEachGameRanksApart) {
  auto server = StartServer();
  auto client = server->Client();
  Update(*client, "Game", Player{.device = "me", .name = "Old", .exp = "10"});
  const Player renamed{.device = "me", .name = "New name", .exp = "20", .level = "4",
                       .credit = "123.5", .avatar = "3"};
  const nlohmann::json reply = GetRank(*client, "Game", renamed);
  ASSERT_EQ(reply["Items"].size(), 1u);
  EXPECT_EQ(reply["Items"][0], (nlohmann::json{{"User", "me"}, {"Name", "New name"},
                                               {"EXP", "20"}, {"Level", 4}, {"Rank", "1"},
                                               {"Credit", "123.5"}, {"Avatar", "3"}}));

  // Only the asker is listed, so "me" from the other game does not leak into this ranking.
  const nlohmann::json other = GetRank(*client, "Game2", Player{.device = "someone"});
  EXPECT_EQ(Column(other, "User"), (std::vector<std::string>{"someone"}));
}

TEST_P(ApiTest, JackpotPoolsGrowPayOutAndRefillWithTheSeed) {
  // Two wins on the same pool follow closely here, and the claim interval is set to 0 for this
  // test.
  auto server = StartServer({"--claim-interval", "0"});
  auto client = server->Client();
  EXPECT_EQ(Jackpot(*client, "Game", "0", false), "10000000");
  // A total bet of 450,000 makes the game send 45,000.
  EXPECT_EQ(Jackpot(*client, "Game", "45000", false), "10045000");
  EXPECT_EQ(Jackpot(*client, "Game", "1", false), "10045001");
  // Adding 0 without a win reads the pool and leaves it as it was; the checks after each win rely
  // on this.
  EXPECT_EQ(Jackpot(*client, "Game", "0", false), "10045001");
  EXPECT_EQ(Jackpot(*client, "Game3", "0", false), "10000000");  // a pool per game
  EXPECT_EQ(Jackpot(*client, "Game", "0", true), "10045001");    // the win takes it all
  EXPECT_EQ(Jackpot(*client, "Game", "0", false), "10000000");
  // A win that also contributes pays the contribution too.
  EXPECT_EQ(Jackpot(*client, "Game", "100000000", true), "110000000");
  // The pool is back at the seed: the 100,000,000 went out with the win and none of it stayed
  // behind.
  EXPECT_EQ(Jackpot(*client, "Game", "0", false), "10000000");
}

// The seed serves both as the starting amount (777 + 3 = 780) and as the refill after a win.
TEST_P(ApiTest, JackpotSeedIsConfigurable) {
  auto server = StartServer({"--jackpot-seed", "777"});
  auto client = server->Client();
  EXPECT_EQ(Jackpot(*client, "Game", "3", false), "780");
  EXPECT_EQ(Jackpot(*client, "Game", "0", true), "780");
  EXPECT_EQ(Jackpot(*client, "Game", "0", false), "777");
}

// A 128 by 170 picture keeps its size, while 1024 by 768 comes back as 170 by 128: the longer side
// shrinks to 170 and the other to 127.5, rounded up.
TEST_P(ApiTest, UploadedAvatarIsServedUnderItsGameAndDevice) {
  auto server = StartServer();
  auto client = server->Client();
  const std::string picture = MakeJpeg(128, 170);
  const auto up = UploadAvatar(*client, "Game", "dev-1", picture);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->status, 200);
  EXPECT_EQ(up->body, "Done");

  const auto down = client->Get("/SLOTs/PHP/avatars/Game/dev-1.jpg");
  ASSERT_TRUE(down);
  EXPECT_EQ(down->status, 200);
  EXPECT_EQ(down->get_header_value("Content-Type"), "image/jpeg");
  EXPECT_EQ(JpegSize(down->body), (std::pair{128, 170}));

  // Another game's folder lacks it; a new upload replaces it.
  EXPECT_EQ(client->Get("/SLOTs/PHP/avatars/Game2/dev-1.jpg")->status, 404);
  EXPECT_EQ(UploadAvatar(*client, "Game", "dev-1", MakeJpeg(1024, 768))->body, "Done");
  EXPECT_EQ(JpegSize(client->Get("/SLOTs/PHP/avatars/Game/dev-1.jpg")->body), (std::pair{170, 128}));
}

TEST_P(ApiTest, AnAvatarIsServedAsTheServersOwnEncodingAndTheScanBombIsRefusedByItsStructure) {
  auto server = StartServer();
  auto client = server->Client();
  // 25 KB after the end of a progressive picture: none of it is kept.
  const std::string upload = MakeJpeg(340, 256, 90, true) + "TRAILING DATA " + std::string(25'000, 'x');
  ASSERT_EQ(UploadAvatar(*client, "Game", "dev-1", upload)->body, "Done");
  const std::string served = client->Get("/SLOTs/PHP/avatars/Game/dev-1.jpg")->body;
  // The result is a variant, so the test first makes sure that it holds a layout; std::get would
  // throw otherwise.
  const auto layout = server::ReadJpegLayout(served);
  ASSERT_TRUE(std::holds_alternative<server::JpegLayout>(layout));
  const auto& l = std::get<server::JpegLayout>(layout);
  EXPECT_EQ(std::pair(l.width, l.height), (std::pair{170, 128}));
  // The upload was progressive, so a picture that is not shows that it was encoded anew rather
  // than passed through.
  EXPECT_FALSE(l.progressive);
  EXPECT_EQ(l.end, served.size()) << "nothing after the end of the picture";
  EXPECT_EQ(served.find("TRAILING"), std::string::npos);

  // The bomb's thousands of scans are counted in its markers, before a decoder sees it; the
  // avatar stored before stays.
  const auto bomb = UploadAvatar(*client, "Game", "dev-1", MakeScanBomb());
  ASSERT_TRUE(bomb);
  EXPECT_EQ(bomb->status, 400);
  // The status alone could come from another refusal; the message ties it to the scan limit.
  EXPECT_NE(bomb->body.find("has too many scans (more than 32)"), std::string::npos) << bomb->body;
  EXPECT_EQ(client->Get("/SLOTs/PHP/avatars/Game/dev-1.jpg")->body, served);
  // A device without an earlier avatar must still have none after the refusal, hence the 404
  // below.
  EXPECT_EQ(UploadAvatar(*client, "Game", "dev-2", MakeScanBomb())->status, 400);
  EXPECT_EQ(client->Get("/SLOTs/PHP/avatars/Game/dev-2.jpg")->status, 404);
}

TEST_P(ApiTest, HealthCheckAnswers) {
  auto server = StartServer();
  const auto res = server->Client()->Get("/healthz");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "ok");
}

}  // namespace
}  // namespace server_test
