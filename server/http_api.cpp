#include "http_api.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "validate.h"

namespace server {
namespace {

constexpr const char* kText = "text/plain";

// A request the server refuses; the message is the short reason sent back.
class BadRequest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void LogError(const httplib::Request& req, const char* what, const char* detail) {
  std::fprintf(stderr, "slots-server: %s %s: %s: %s\n", req.method.c_str(), req.path.c_str(), what,
               detail);
}

// Wraps a handler so that every failure becomes a short plain-text error reply.
httplib::Server::Handler Guarded(std::function<void(const httplib::Request&, httplib::Response&)> body) {
  return [body = std::move(body)](const httplib::Request& req, httplib::Response& res) {
    try {
      body(req, res);
    } catch (const BadRequest& e) {
      res.status = 400;
      res.set_content(e.what(), kText);
    } catch (const StorageError& e) {
      LogError(req, "storage", e.what());
      res.status = 503;
      res.set_content("storage unavailable", kText);
    } catch (const std::exception& e) {
      LogError(req, "internal", e.what());
      res.status = 500;
      res.set_content("internal error", kText);
    }
  };
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

// The fields of a URL-encoded form posted in the body, each required exactly once.
class Form {
 public:
  explicit Form(const httplib::Request& req) : req_(req) {
    if (!StartsWithNoCase(req.get_header_value("Content-Type"),
                          "application/x-www-form-urlencoded")) {
      throw BadRequest("expected a URL-encoded form");
    }
    // Fields belong in the body only; the query string would otherwise mix into them.
    if (req.target.find('?') != std::string::npos) throw BadRequest("unexpected query string");
  }
  const std::string& operator[](const std::string& name) const {
    const std::size_t count = req_.get_param_value_count(name);
    if (count == 0) throw BadRequest("missing " + name);
    if (count > 1) throw BadRequest("repeated " + name);
    return req_.params.find(name)->second;
  }

 private:
  const httplib::Request& req_;
};

// The parts of a multipart form, each required exactly once.
class MultipartForm {
 public:
  explicit MultipartForm(const httplib::Request& req) : req_(req) {
    if (!req.is_multipart_form_data()) throw BadRequest("expected a multipart form");
    if (req.target.find('?') != std::string::npos) throw BadRequest("unexpected query string");
  }
  const httplib::MultipartFormData& operator[](const std::string& name) const {
    const std::size_t count = req_.files.count(name);
    if (count == 0) throw BadRequest("missing " + name);
    if (count > 1) throw BadRequest("repeated " + name);
    return req_.files.find(name)->second;
  }

 private:
  const httplib::Request& req_;
};

template <class T>
T Require(std::optional<T> value, const char* field) {
  if (!value) throw BadRequest(std::string("bad ") + field);
  return *value;
}

void Check(bool ok, const char* field) {
  if (!ok) throw BadRequest(std::string("bad ") + field);
}

nlohmann::json RankingJson(const std::vector<RankedPlayer>& rows) {
  nlohmann::json items = nlohmann::json::array();
  for (const RankedPlayer& row : rows) {
    items.push_back({{"User", row.player.device},
                     {"Name", row.player.name},
                     {"EXP", std::to_string(row.player.exp)},
                     {"Level", row.player.level},
                     {"Rank", std::to_string(row.rank)},
                     {"Credit", row.player.credit},
                     {"Avatar", row.player.avatar}});
  }
  return nlohmann::json{{"Items", std::move(items)}};
}

// POST "type", "game", "name", "device", "exp", "level", "credit", "avatar": saves the record;
// for "getrank" answers the game's ranking as {"Items": [UserRank…]}, for "update" "Done".
void HandleControl(Storage& storage, const httplib::Request& req, httplib::Response& res) {
  const Form form(req);
  const std::string& type = form["type"];
  Check(type == "update" || type == "getrank", "type");
  PlayerRecord record;
  record.game = form["game"];
  Check(IsGameId(record.game), "game");
  record.name = form["name"];
  Check(IsPlayerName(record.name), "name");
  record.device = form["device"];
  Check(IsDeviceId(record.device), "device");
  record.exp = Require(ParseExperience(form["exp"]), "exp");
  record.level = Require(ParseLevel(form["level"]), "level");
  record.credit = form["credit"];
  Check(IsCredit(record.credit), "credit");
  record.avatar = form["avatar"];
  Check(IsAvatarRef(record.avatar, record.device), "avatar");

  storage.SavePlayer(record);
  if (type == "update") {
    res.set_content("Done", kText);
    return;
  }
  const auto rows = storage.Ranking(record.game, record.device, kRankingTopRows);
  res.set_content(RankingJson(rows).dump(), "application/json");
}

// Multipart "game", "device", file "fileUpload" named <device>.jpg: stores the avatar, "Done".
void HandleUpload(Storage& storage, const httplib::Request& req, httplib::Response& res) {
  const MultipartForm form(req);
  const std::string& game = form["game"].content;
  Check(IsGameId(game), "game");
  const std::string& device = form["device"].content;
  Check(IsDeviceId(device), "device");
  const httplib::MultipartFormData& file = form["fileUpload"];
  Check(file.filename == device + ".jpg", "file name");
  if (const auto problem = AvatarProblem(file.content)) throw BadRequest(*problem);
  storage.SaveAvatar(game, device, file.content);
  res.set_content("Done", kText);
}

// GET …/avatars/<game>/<device>.jpg: the stored picture, or 404.
void HandleAvatar(Storage& storage, const httplib::Request& req, httplib::Response& res) {
  const std::string_view rest(req.matches[1].first, req.matches[1].second);
  const std::size_t slash = rest.find('/');
  constexpr std::string_view kSuffix = ".jpg";
  if (slash == std::string_view::npos) throw BadRequest("bad avatar path");
  const std::string_view game = rest.substr(0, slash);
  std::string_view file = rest.substr(slash + 1);
  if (file.size() <= kSuffix.size() || !file.ends_with(kSuffix)) {
    throw BadRequest("bad avatar path");
  }
  file.remove_suffix(kSuffix.size());
  Check(IsGameId(game), "game");
  Check(IsDeviceId(file), "device");
  auto jpeg = storage.LoadAvatar(game, file);
  if (!jpeg) {
    res.status = 404;
    res.set_content("no such avatar", kText);
    return;
  }
  res.set_header("Cache-Control", "no-cache");
  res.set_content(std::move(*jpeg), "image/jpeg");
}

// POST "name" (game), "add", "isJackpot": answers the pool, or for a win the amount paid.
void HandleJackpot(Storage& storage, JackpotCommitter& jackpot, const httplib::Request& req,
                   httplib::Response& res) {
  const Form form(req);
  JackpotRequest request;
  request.game = form["name"];
  Check(IsGameId(request.game), "name");
  request.add = Require(ParseContribution(form["add"]), "add");
  request.win = Require(ParseJackpotFlag(form["isJackpot"]), "isJackpot");
  // A plain look at the pool changes nothing, so it needs no commit.
  const std::int64_t answer = request.add == 0 && !request.win
                                  ? storage.JackpotAmount(request.game, jackpot.seed())
                                  : jackpot.Submit(std::move(request));
  res.set_content(std::to_string(answer), kText);
}

}  // namespace

void RegisterRoutes(httplib::Server& http, Storage& storage, JackpotCommitter& jackpot) {
  http.Post("/SLOTs/PHP/Control.php", Guarded([&storage](const auto& req, auto& res) {
              HandleControl(storage, req, res);
            }));
  http.Post("/SLOTs/PHP/uploadPNG.php", Guarded([&storage](const auto& req, auto& res) {
              HandleUpload(storage, req, res);
            }));
  http.Get("/SLOTs/PHP/avatars/(.*)", Guarded([&storage](const auto& req, auto& res) {
             HandleAvatar(storage, req, res);
           }));
  http.Post("/SLOTs/PHP/jackpot.php", Guarded([&storage, &jackpot](const auto& req, auto& res) {
              HandleJackpot(storage, jackpot, req, res);
            }));
  http.Get("/healthz", Guarded([&storage, &jackpot](const auto&, auto& res) {
             storage.JackpotAmount("healthz", jackpot.seed());  // the database answers
             res.set_content("ok", kText);
           }));
  http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    res.set_content(res.status == 413   ? "request too large"
                    : res.status == 404 ? "not found"
                                        : "bad request",
                    kText);
  });
}

}  // namespace server
