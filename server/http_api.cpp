#include "http_api.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "avatar_picture.h"
#include "http/forms.h"
#include "ranking_reply.h"
#include "operations/server_log.h"
#include "server_app.h"
#include "validate.h"

namespace server {
namespace {

using http::Request;
using http::Response;

// A request the server refuses; the message is the short reason sent back.
class BadRequest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void LogError(const Request& req, const char* what, const char* detail) {
  server_log::Event(std::string(what) + "_error", req.method + " " + req.path + ": " + what + ": " + detail,
                    {{"method", req.method}, {"path", req.path}, {"detail", detail}});
}

// The reply to a request that failed with `error`.
Response Failure(const Request& req, std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const BadRequest& e) {
    Response res = Response::Text(400, e.what());
    res.refused_as = "bad_input";
    return res;
  } catch (const StorageError& e) {
    LogError(req, "storage", e.what());
    return Response::Text(503, "storage unavailable");
  } catch (const std::exception& e) {
    LogError(req, "internal", e.what());
  } catch (...) {
    LogError(req, "internal", "unknown failure");
  }
  return Response::Text(500, "internal error");
}

// The reply to a write the limits refused.
Response Refused(const Refusal& refusal) {
  Response res = Response::Text(refusal.status, refusal.reason);
  res.refused_as = RefusalCounter(refusal);
  if (refusal.status == 429) {
    res.headers.emplace_back("Retry-After", std::to_string(std::max<std::int64_t>(1, refusal.retry_after_s)));
  }
  return res;
}

// The fields of a URL-encoded form posted in the body, each required exactly once.
class Form {
 public:
  explicit Form(const Request& req) {
    const std::string* type = req.Header("Content-Type");
    if (!type || !http::IsMediaType(*type, "application/x-www-form-urlencoded")) {
      throw BadRequest("expected a URL-encoded form");
    }
    // Fields belong in the body only; the query string would otherwise mix into them.
    if (req.target.find('?') != std::string::npos) throw BadRequest("unexpected query string");
    auto fields = http::ParseUrlEncoded(req.body);
    if (!fields) throw BadRequest("malformed form");
    for (auto& field : *fields) {
      auto [it, fresh] = fields_.try_emplace(std::move(field.name), std::move(field.value));
      if (!fresh) repeated_.insert(it->first);
    }
  }
  const std::string& operator[](const std::string& name) const {
    if (repeated_.count(name)) throw BadRequest("repeated " + name);
    const auto it = fields_.find(name);
    if (it == fields_.end()) throw BadRequest("missing " + name);
    return it->second;
  }

 private:
  std::map<std::string, std::string> fields_;
  std::set<std::string> repeated_;
};

// The parts of a multipart form, each required exactly once.
class MultipartForm {
 public:
  explicit MultipartForm(const Request& req) {
    const std::string* type = req.Header("Content-Type");
    if (!type || !http::IsMediaType(*type, "multipart/form-data")) throw BadRequest("expected a multipart form");
    if (req.target.find('?') != std::string::npos) throw BadRequest("unexpected query string");
    const auto boundary = http::MediaTypeParameter(*type, "boundary");
    auto parts = boundary ? http::ParseMultipart(req.body, *boundary) : std::nullopt;
    if (!parts) throw BadRequest("malformed multipart form");
    for (auto& part : *parts) {
      auto [it, fresh] = parts_.try_emplace(part.name, std::move(part));
      if (!fresh) repeated_.insert(it->first);
    }
  }
  const http::FormPart& operator[](const std::string& name) const {
    if (repeated_.count(name)) throw BadRequest("repeated " + name);
    const auto it = parts_.find(name);
    if (it == parts_.end()) throw BadRequest("missing " + name);
    return it->second;
  }

 private:
  std::map<std::string, http::FormPart> parts_;
  std::set<std::string> repeated_;
};

template <class T>
T Require(std::optional<T> value, const char* field) {
  if (!value) throw BadRequest(std::string("bad ") + field);
  return *value;
}

void Check(bool ok, const char* field) {
  if (!ok) throw BadRequest(std::string("bad ") + field);
}

Response Text(std::string body) { return Response::Text(200, std::move(body)); }

// Whether `stored` holds every value that `posted` carries (the same game and device assumed).
bool SameRecord(const PlayerRecord& stored, const PlayerRecord& posted) {
  return stored.name == posted.name && stored.exp == posted.exp && stored.level == posted.level &&
         stored.credit == posted.credit && stored.avatar == posted.avatar;
}

// The one byte range of a "Range: bytes=…" header within `size` bytes: [first, last]. Nothing
// when the header is to be ignored (malformed, another unit, or several ranges: a request for
// many ranges is answered with the whole picture once); {size, 0} when it cannot be satisfied.
std::optional<std::pair<std::size_t, std::size_t>> ByteRange(std::string_view header, std::size_t size) {
  constexpr std::string_view kUnit = "bytes=";
  if (!header.starts_with(kUnit)) return std::nullopt;
  header.remove_prefix(kUnit.size());
  if (header.find(',') != std::string_view::npos) return std::nullopt;
  const std::size_t dash = header.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto number = [](std::string_view text) -> std::optional<std::size_t> {
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
  };
  const std::string_view from = header.substr(0, dash);
  const std::string_view to = header.substr(dash + 1);
  if (from.empty()) {  // the last N bytes
    const auto suffix = number(to);
    if (!suffix) return std::nullopt;
    if (*suffix == 0 || size == 0) return std::pair{size, std::size_t{0}};
    return std::pair{size - std::min(*suffix, size), size - 1};
  }
  const auto first = number(from);
  const auto last = to.empty() ? first : number(to);
  if (!first || !last || *last < *first) return std::nullopt;
  if (*first >= size) return std::pair{size, std::size_t{0}};
  return std::pair{*first, to.empty() ? size - 1 : std::min(*last, size - 1)};
}

// The jackpot request of a POST "name" (game), "add", "isJackpot" from `client`.
JackpotRequest ReadJackpot(const Request& req, const std::string& client, const RateRule& rate) {
  const Form form(req);
  JackpotRequest request;
  request.game = form["name"];
  Check(IsGameId(request.game), "name");
  request.add = Require(ParseContribution(form["add"]), "add");
  request.win = Require(ParseJackpotFlag(form["isJackpot"]), "isJackpot");
  request.client = client;
  request.rate = {"jackpot/a/" + client, rate};
  return request;
}

// The answer to a jackpot request once settled.
Response JackpotReply(const JackpotAnswer& answer) {
  if (answer.refusal) return Refused(*answer.refusal);
  return Text(std::to_string(answer.amount));
}

constexpr std::string_view kAvatars = "/SLOTs/PHP/avatars/";
constexpr std::string_view kJackpot = "/SLOTs/PHP/jackpot.php";

bool IsRead(const Request& req) { return req.method == "GET" || req.method == "HEAD"; }

Response NotAllowed(const char* allow) {
  Response res = Response::Text(405, "method not allowed");
  res.headers = {{"Allow", allow}};
  return res;
}

}  // namespace

GameApi::GameApi(Storage& storage, RecordCommitter& records, JackpotCommitter& jackpot, ApiOptions options)
    : storage_(storage),
      records_(records),
      jackpot_(jackpot),
      options_(std::move(options)),
      ranking_reads_(std::clamp(options_.ranking_reads, 1, 1024)),
      avatar_decodes_(std::clamp(options_.avatar_decodes, 1, 1024)) {}

std::size_t GameApi::BodyLimit(const Request& head) const {
  return head.path == "/SLOTs/PHP/uploadPNG.php" ? kMaxPayload : kMaxFormBytes;
}

// POST "type", "game", "name", "device", "exp", "level", "credit", "avatar": saves the record;
// for "getrank" answers the game's ranking as {"Items": [UserRank…]}, for "update" "Done".
Response GameApi::HandleControl(const Request& req, const std::string& client) {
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

  const auto read_ranking = [&] {
    return ranking_reads_.Run([&] { return storage_.ReadRanking(record.game, record.device, kRankingTopRows); });
  };
  const auto ranking_reply = [&](const RankingView& view) {
    Response res = Text(ranking_replies_.Reply(record.game, view, kRankingTopRows));
    res.content_type = "application/json";
    return res;
  };
  const bool getrank = type == "getrank";
  // A getrank whose record is stored as it is posted (the player opens the ranking after the
  // updates of its spins) writes nothing: it is a read, answered from what the read saw, and
  // charged to no write's rate.
  if (getrank) {
    const RankingView seen = read_ranking();
    if (seen.own && SameRecord(seen.own->player, record)) return ranking_reply(seen);
  }
  RecordWrite write{record, {{"records/a/" + client, options_.rates.records_per_address},
                             {"records/d/" + record.device, options_.rates.records_per_device}}};
  // Committed with the posts that arrive meanwhile, and answered once durable.
  if (const auto refusal = records_.Submit(std::move(write))) return Refused(*refusal);
  if (!getrank) return Text("Done");
  return ranking_reply(read_ranking());
}

// Multipart "game", "device", file "fileUpload" named <device>.jpg: stores the avatar, "Done".
// The picture stored is the server's own encoding of what was uploaded.
Response GameApi::HandleUpload(const Request& req, const std::string& client) {
  const MultipartForm form(req);
  const std::string& game = form["game"].content;
  Check(IsGameId(game), "game");
  const std::string& device = form["device"].content;
  Check(IsDeviceId(device), "device");
  const http::FormPart& file = form["fileUpload"];
  Check(file.filename == device + ".jpg", "file name");
  // Charged before the picture costs anything to check.
  const RateCharge charges[] = {{"uploads/a/" + client, options_.rates.uploads_per_address},
                                {"uploads/d/" + device, options_.rates.uploads_per_device}};
  if (const auto refusal = storage_.Charge(charges, options_.clock())) return Refused(*refusal);
  const StoredAvatar stored = avatar_decodes_.Run([&] { return MakeStoredAvatar(file.content); });
  if (!stored.jpeg) {
    Response res = Response::Text(400, stored.problem);
    res.refused_as = "bad_picture";  // the picture's bounds, apart from the form's checks
    return res;
  }
  if (const auto refusal = storage_.SaveAvatar(game, device, *stored.jpeg)) return Refused(*refusal);
  return Text("Done");
}

// GET …/avatars/<game>/<device>.jpg: the stored picture (or one range of it), or 404. A picture
// stored before the server encoded its own is encoded afresh on its first read (or, when it is
// not one the upload would now accept, deleted).
Response GameApi::HandleAvatar(const Request& req, std::string_view rest) {
  const std::size_t slash = rest.find('/');
  constexpr std::string_view kSuffix = ".jpg";
  if (slash == std::string_view::npos) throw BadRequest("bad avatar path");
  const std::string_view game = rest.substr(0, slash);
  std::string_view file = rest.substr(slash + 1);
  if (file.size() <= kSuffix.size() || !file.ends_with(kSuffix)) throw BadRequest("bad avatar path");
  file.remove_suffix(kSuffix.size());
  Check(IsGameId(game), "game");
  Check(IsDeviceId(file), "device");
  auto row = storage_.LoadAvatar(game, file);
  if (!row) return Response::Text(404, "no such avatar");
  if (!row->encoded_here) {
    StoredAvatar stored = avatar_decodes_.Run([&] { return MakeStoredAvatar(row->jpeg); });
    storage_.ReplaceOldAvatar(game, file, stored.jpeg ? std::optional<std::string_view>(*stored.jpeg) : std::nullopt);
    if (!stored.jpeg) return Response::Text(404, "no such avatar");
    row->jpeg = std::move(*stored.jpeg);
  }
  std::string* jpeg = &row->jpeg;
  Response res;
  res.content_type = "image/jpeg";
  res.headers = {{"Accept-Ranges", "bytes"}, {"Cache-Control", "no-cache"}};
  const std::string* range_header = req.Header("Range");
  const auto range = range_header ? ByteRange(*range_header, jpeg->size()) : std::nullopt;
  if (!range) {
    res.body = std::move(*jpeg);
    return res;
  }
  if (range->first >= jpeg->size()) {
    res = Response::Text(416, "range not satisfiable");
    res.headers = {{"Content-Range", "bytes */" + std::to_string(jpeg->size())}};
    return res;
  }
  res.status = 206;
  res.headers.emplace_back("Content-Range", "bytes " + std::to_string(range->first) + "-" +
                                                std::to_string(range->second) + "/" + std::to_string(jpeg->size()));
  res.body = jpeg->substr(range->first, range->second - range->first + 1);
  return res;
}

Response GameApi::Serve(const Request& req, const std::string& client) {
  const std::string& path = req.path;
  try {
    if (path.starts_with(kAvatars)) {
      if (!IsRead(req)) return NotAllowed("GET, HEAD");
      return HandleAvatar(req, std::string_view(path).substr(kAvatars.size()));
    }
    if (path == "/healthz") {
      if (!IsRead(req)) return NotAllowed("GET, HEAD");
      storage_.JackpotAmount("healthz", jackpot_.seed());  // the database answers
      return Text("ok");
    }
    const bool control = path == "/SLOTs/PHP/Control.php";
    const bool upload = path == "/SLOTs/PHP/uploadPNG.php";
    if (!control && !upload && path != kJackpot) return Response::Text(404, "not found");
    if (req.method != "POST") return NotAllowed("POST");
    if (control) return HandleControl(req, client);
    if (upload) return HandleUpload(req, client);
    const JackpotRequest request = ReadJackpot(req, client, options_.rates.jackpot_per_address);
    return Text(std::to_string(storage_.JackpotAmount(request.game, jackpot_.seed())));
  } catch (...) {
    return Failure(req, std::current_exception());
  }
}

void GameApi::Handle(Request req, http::Reply reply, const http::Offload& offload) {
  const std::optional<std::string> address = http::ClientAddress(req, options_.trusted_proxies);
  if (!address) {
    Response res = Response::Text(400, "bad X-Forwarded-For");
    res.refused_as = "bad_input";
    return reply(std::move(res));
  }
  std::string client = http::ClientName(*address);
  // A jackpot change is checked here and queued for the next group commit, without a worker.
  if (req.path == kJackpot && req.method == "POST") {
    std::optional<JackpotRequest> change;
    try {
      change = ReadJackpot(req, client, options_.rates.jackpot_per_address);
    } catch (...) {
      return reply(Failure(req, std::current_exception()));
    }
    // A plain look at the pool changes nothing, so it needs no commit (but reads the database).
    if (change->add != 0 || change->win) {
      Request about;  // what a failure is logged with
      about.method = req.method;
      about.path = req.path;
      auto submit = [this, change = std::move(*change), reply = std::move(reply), about = std::move(about)]() mutable {
        jackpot_.SubmitAsync(std::move(change), [reply, about](JackpotAnswer answer, std::exception_ptr error) {
          reply(error ? Failure(about, error) : JackpotReply(answer));
        });
      };
      // With one commit a request, the commit happens in the call: a worker waits for it.
      if (jackpot_.mode() == JackpotCommitter::Mode::kGroup) {
        submit();
      } else {
        offload(std::move(submit));
      }
      return;
    }
  }
  offload([this, req = std::move(req), reply = std::move(reply), client = std::move(client)] {
    reply(Serve(req, client));
  });
}

}  // namespace server
