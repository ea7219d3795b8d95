// Bad input to every endpoint is refused with a short reason and changes nothing.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game_client.h"

namespace server_test {
namespace {

using BadInputTest = BackendTest;
// Sends a table of malformed requests to a running server, on each backend, and compares what can
// be read back before and after every one. A Case pairs a name with a function that sends the
// request and the status expected in reply. The builders start from a complete request and drop or
// replace one field, so that the refusal belongs to that field. The victim's record, avatar and
// pool must be in place before the first snapshot is taken, since all later ones are compared with
// it. A last test accepts the largest allowed upload, to pin the limit from the other side.
SLOTS_INSTANTIATE_BACKENDS(BadInputTest);

// What a bad request could have changed: the game's ranking, its jackpot pool and the victim's
// avatar.
struct Snapshot {
  std::string ranking;
  std::string pool;
  int avatar_status = 0;
  std::string avatar;
  // Compares all four members, so a change in any one of them fails the test.
  bool operator==(const Snapshot&) const = default;
};

// Reads the state through the same endpoints a player uses, so it works alike on every backend.
// Adding "0" without claiming returns the pool and leaves its amount as it was.
Snapshot Take(httplib::Client& client) {
  Snapshot s;
  s.ranking = GetRank(client, "Game", Player{.device = "observer"}).dump();
  s.pool = Jackpot(client, "Game", "0", false);
  const auto avatar = client.Get("/SLOTs/PHP/avatars/Game/victim.jpg");
  // -1 is no HTTP status, so a request that got no reply cannot be mistaken for one that was
  // answered.
  s.avatar_status = avatar ? avatar->status : -1;
  s.avatar = avatar ? avatar->body : "";
  return s;
}

// The victim's record with every value changed, so that a wrongly accepted post would show.
const Player kChanged{.device = "victim", .name = "Changed", .exp = "999999", .level = "50",
                      .credit = "1", .avatar = "2"};

// `fields` with `name` set to `value`, or removed when there is no value.
Fields With(Fields fields, const std::string& name, std::optional<std::string> value) {
  // Every field of that name goes before the new one is added at the end, so the result never
  // holds it twice. Cases that need a repeated field append it themselves.
  std::erase_if(fields, [&](const auto& f) { return f.first == name; });
  if (value) fields.emplace_back(name, *value);
  return fields;
}

// No value leaves the field out, while "" sends it empty; the table tests both, as they are
// different requests.
Fields Record(const std::string& name, std::optional<std::string> value) {
  return With(RecordFields("update", "Game", kChanged), name, std::move(value));
}

// The base request is a claim, not a mere contribution: if one were wrongly accepted, it would pay
// out the pool and the next snapshot would show it.
Fields Contribution(const std::string& name, std::optional<std::string> value) {
  return With({{"name", "Game"}, {"add", "5"}, {"isJackpot", "True"}}, name, std::move(value));
}

httplib::MultipartFormDataItems Upload(const std::string& part,
                                       std::optional<httplib::MultipartFormData> replacement) {
  httplib::MultipartFormDataItems items{
      {"game", "Game", "", ""},
      {"device", "victim", "", ""},
      {"fileUpload", MakeJpeg(64, 64), "victim.jpg", "application/octet-stream"}};
  // As in With, the old part is removed first, so a replacement does not end up beside the
  // original. The replacement carries its own name, which has to match `part`.
  std::erase_if(items, [&](const auto& item) { return item.name == part; });
  if (replacement) items.push_back(*replacement);
  return items;
}

// The default file name matches the device "victim", so a case that changes only the bytes cannot
// be refused for its name.
httplib::MultipartFormData Picture(std::string bytes, std::string file = "victim.jpg") {
  return {"fileUpload", std::move(bytes), std::move(file), "application/octet-stream"};
}

struct Case {
  std::string name;
  std::function<httplib::Result(httplib::Client&)> send;
  // 400 covers most cases; the ones with a far too large body expect 413 instead.
  int status = 400;
};

Case Control(std::string name, Fields fields) {
  // The fields are captured by copy because the request is sent long after this function has
  // returned. The other builders do the same.
  return {std::move(name), [fields](httplib::Client& c) {
            return PostForm(c, "/SLOTs/PHP/Control.php", fields);
          }};
}
Case JackpotCase(std::string name, Fields fields) {
  return {std::move(name), [fields](httplib::Client& c) {
            return PostForm(c, "/SLOTs/PHP/jackpot.php", fields);
          }};
}
Case UploadCase(std::string name, httplib::MultipartFormDataItems items, int status = 400) {
  return {std::move(name),
          [items](httplib::Client& c) { return c.Post("/SLOTs/PHP/uploadPNG.php", items); },
          status};
}
// The path doubles as the case's name in a failure message.
Case Download(std::string path) {
  return {path, [path](httplib::Client& c) { return c.Get(path); }};
}

std::vector<Case> BadCases() {
  const std::string jpeg = MakeJpeg(64, 64);
  std::string oversized = MakeJpeg(64, 64);
  // One byte more than the size that AvatarOfExactlyOneMebibyteIsAccepted gets through, so the two
  // tests together fix the limit.
  oversized.resize((std::size_t{1} << 20) + 1, '\0');  // still decodes: only its size is wrong
  std::vector<Case> cases;
  for (const char* field : {"type", "game", "name", "device", "exp", "level", "credit", "avatar"}) {
    cases.push_back(Control(std::string("record without ") + field, Record(field, std::nullopt)));
  }
  // Some numbers lie just past a type's range: 9223372036854775808 is 2^63, one more than a signed
  // 64-bit integer holds, and 2147483648 is 2^31, one more than a signed 32-bit one holds.
  const std::vector<std::pair<std::string, std::string>> bad_values{
      {"type", "GetRank"}, {"type", "delete"},      {"type", ""},
      {"game", "../Game"}, {"game", "Ga me"},       {"game", ""},
      {"game", std::string(65, 'g')},               {"name", std::string(33, 'n')},
      {"name", "line\nbreak"},                      {"name", "caf\xc3\xa9"},
      {"device", "../victim"}, {"device", "vic/tim"}, {"device", ""},
      {"device", std::string(65, 'd')},             {"device", "vic tim"},
      {"exp", "-5"},      {"exp", "1.5"},  {"exp", "abc"}, {"exp", ""}, {"exp", "+5"},
      {"exp", "9223372036854775808"},               {"level", "x"}, {"level", "-1"},
      {"level", "2147483648"},                      {"credit", "abc"}, {"credit", "-5"},
      {"credit", ""},     {"credit", "1e999"},      {"credit", "nan"},
      {"credit", std::string(33, '1')},             {"avatar", "other-device"},
      {"avatar", "../victim"}, {"avatar", "1234567890"}, {"avatar", ""}};
  for (const auto& [field, value] : bad_values) {
    cases.push_back(Control("record " + field + "=\"" + value + "\"", Record(field, value)));
  }
  Fields repeated = RecordFields("update", "Game", kChanged);
  // Appended directly, because With would drop the first exp. The second value is valid by itself,
  // so only the repetition can be refused.
  repeated.emplace_back("exp", "5");
  cases.push_back(Control("record with exp twice", repeated));
  cases.push_back({"record as JSON", [](httplib::Client& c) {
                     return c.Post("/SLOTs/PHP/Control.php", R"({"type":"update"})",
                                   "application/json");
                   }});
  // The body is a complete, valid record; the query string is the only thing wrong with the
  // request.
  cases.push_back({"record with a query string", [](httplib::Client& c) {
                     return c.Post("/SLOTs/PHP/Control.php?exp=1",
                                   FormBody(RecordFields("update", "Game", kChanged)),
                                   "application/x-www-form-urlencoded");
                   }});
  // A name of 33 characters is answered with 400, but one of 20,000 makes the whole body too large
  // and gets 413.
  cases.push_back({"record far too large", [](httplib::Client& c) {
                     return PostForm(c, "/SLOTs/PHP/Control.php", Record("name", std::string(20000, 'n')));
                   }, 413});

  for (const char* field : {"name", "add", "isJackpot"}) {
    cases.push_back(JackpotCase(std::string("jackpot without ") + field,
                                Contribution(field, std::nullopt)));
  }
  // "True" is the accepted spelling, so "true" and "1" must be refused and not read as a claim.
  // The 23-digit amount does not fit in 64 bits, so it also covers overflow while parsing.
  const std::vector<std::pair<std::string, std::string>> bad_jackpot{
      {"add", "-1"},  {"add", "100000001"}, {"add", "1e3"},   {"add", ""},
      {"add", "abc"}, {"add", "99999999999999999999999"}, {"add", " 5"}, {"add", "4.5"},
      {"isJackpot", "true"}, {"isJackpot", "1"}, {"isJackpot", "yes"}, {"isJackpot", ""},
      {"name", "../Game"}, {"name", ""}, {"name", "Game!"}, {"name", std::string(65, 'g')}};
  for (const auto& [field, value] : bad_jackpot) {
    cases.push_back(JackpotCase("jackpot " + field + "=\"" + value + "\"", Contribution(field, value)));
  }
  Fields twice = Contribution("add", "5");
  twice.emplace_back("add", "7");
  cases.push_back(JackpotCase("jackpot with add twice", twice));

  cases.push_back(UploadCase("upload of text", Upload("fileUpload", Picture("not a picture"))));
  cases.push_back(UploadCase("upload of a PNG signature",
                             Upload("fileUpload", Picture("\x89PNG\r\n\x1a\n0000"))));
  cases.push_back(UploadCase("upload of half a JPEG",
                             Upload("fileUpload", Picture(jpeg.substr(0, jpeg.size() / 2)))));
  cases.push_back(UploadCase("upload of an empty file", Upload("fileUpload", Picture(""))));
  cases.push_back(UploadCase("upload over 1 MiB", Upload("fileUpload", Picture(oversized))));
  // At 3 MiB the body as a whole is refused with 413, while the picture one byte over 1 MiB still
  // gets the ordinary 400.
  cases.push_back(UploadCase("upload far over 1 MiB",
                             Upload("fileUpload", Picture(std::string(3 << 20, 'x'))), 413));
  // The picture itself is good; only its file name disagrees with the device "victim".
  cases.push_back(UploadCase("upload named for another device",
                             Upload("fileUpload", Picture(jpeg, "other.jpg"))));
  cases.push_back(UploadCase("upload without picture", Upload("fileUpload", std::nullopt)));
  cases.push_back(UploadCase("upload without game", Upload("game", std::nullopt)));
  cases.push_back(UploadCase("upload without device", Upload("device", std::nullopt)));
  cases.push_back(UploadCase("upload for device ../victim",
                             Upload("device", httplib::MultipartFormData{"device", "../victim", "", ""})));
  cases.push_back(UploadCase("upload for game ../x",
                             Upload("game", httplib::MultipartFormData{"game", "../x", "", ""})));
  cases.push_back({"upload as a plain form", [](httplib::Client& c) {
                     return PostForm(c, "/SLOTs/PHP/uploadPNG.php", {{"game", "Game"}, {"device", "victim"}});
                   }});

  // The victim does have an avatar, so a path that was cleaned up into a valid one could find a
  // picture and answer 200. %2F, %20 and %24 decode to a slash, a space and a dollar sign.
  for (const char* path : {"/SLOTs/PHP/avatars/Game/..%2Fvictim.jpg",
                           "/SLOTs/PHP/avatars/..%2F..%2Fetc/passwd.jpg",
                           "/SLOTs/PHP/avatars/Game/../victim.jpg",
                           "/SLOTs/PHP/avatars/Game/a/victim.jpg",
                           "/SLOTs/PHP/avatars/Game/vic%20tim.jpg",
                           "/SLOTs/PHP/avatars/Game/victim.png",
                           "/SLOTs/PHP/avatars/Game/victim",
                           "/SLOTs/PHP/avatars/Game/.jpg",
                           "/SLOTs/PHP/avatars/Ga%24me/victim.jpg",
                           "/SLOTs/PHP/avatars/victim.jpg"}) {
    cases.push_back(Download(path));
  }
  return cases;
}

TEST_P(BadInputTest, EveryEndpointRefusesBadInputAndChangesNothing) {
  // All cases and snapshots come from one client in quick succession; with rate limits on, a
  // refusal could be about the rate and not the input.
  auto server = StartServer({"--no-rate-limits"});
  auto client = server->Client();
  // Gives the snapshot something to lose: a record, a stored avatar and a pool above its seed.
  Update(*client, "Game", Player{.device = "victim", .name = "Victim", .exp = "100", .level = "3"});
  ASSERT_EQ(UploadAvatar(*client, "Game", "victim", MakeJpeg(32, 32))->body, "Done");
  Jackpot(*client, "Game", "45000", false);
  const Snapshot before = Take(*client);

  for (const Case& c : BadCases()) {
    SCOPED_TRACE(c.name);
    const auto res = c.send(*client);
    // Without a reply the result holds no response, and the lines below would dereference nothing.
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status) << res->body;
    EXPECT_FALSE(res->body.empty()) << "a refusal says why";
    // Checked after every case and not once at the end, so the first failure names the request
    // that made the change.
    EXPECT_EQ(Take(*client), before);
  }
}

TEST_P(BadInputTest, AvatarOfExactlyOneMebibyteIsAccepted) {
  auto server = StartServer();
  auto client = server->Client();
  std::string picture = MakeJpeg(64, 64);
  // Zero bytes after the end of the picture bring it to 1,048,576 bytes without harming the image.
  picture.resize(std::size_t{1} << 20, '\0');
  const auto res = UploadAvatar(*client, "Game", "victim", picture);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "Done");
  // What is served is the server's own encoding, without the padding.
  const std::string served = client->Get("/SLOTs/PHP/avatars/Game/victim.jpg")->body;
  EXPECT_EQ(JpegSize(served), (std::pair{128, 128}));
  // The upload was 1 MiB, so a file under 64 KiB cannot still contain the padding.
  EXPECT_LT(served.size(), 64u * 1024);
}

}  // namespace
}  // namespace server_test
