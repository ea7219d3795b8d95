/*
 * Answers the health, readiness and metrics requests itself and passes the others to the game's
 * handler. Handle wraps the reply once, so each answer given through it is counted and logged
 * before it is sent. Jackpot requests answered with 200 also leave their pool's name in a shared
 * set, which the metrics page later reads to look up the amounts. That set is guarded by a shared
 * mutex, since requests and the page may use it at the same time.
 */
#include "operations/operations_handler.h"

#include <chrono>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "http/forms.h"
#include "operations/server_log.h"
#include "validate.h"

namespace server {
namespace {

using Clock = std::chrono::steady_clock;

bool IsRead(const http::Request& request) { return request.method == "GET" || request.method == "HEAD"; }

http::Response NotAllowed() {
  http::Response res = http::Response::Text(405, "method not allowed");
  // HTTP requires a 405 to list the allowed methods in Allow.
  res.headers = {{"Allow", "GET, HEAD"}};
  return res;
}

// The reason a refusal of the game's handler is counted under: the one it names, or for a 400
// that names none, bad input.
const char* RefusalOf(const http::Response& response) {
  // A named reason counts whatever the status. Without one, only a 400 counts as a refusal; a 404,
  // say, returns null and is not added.
  if (response.refused_as) return response.refused_as;
  return response.status == 400 ? "bad_input" : nullptr;
}

}  // namespace

OperationsHandler::OperationsHandler(http::RequestHandler& game, Storage& storage, Metrics& metrics,
                                     std::int64_t jackpot_seed)
    : game_(game), storage_(storage), metrics_(metrics), seed_(jackpot_seed) {}

void OperationsHandler::NotePool(std::string_view form) {
  const auto fields = http::ParseUrlEncoded(form);
  if (!fields) return;
  for (const auto& field : *fields) {
    // Skips other fields and invalid names; the first valid one decides, and the rest of the form
    // is ignored.
    if (field.name != "name" || !IsGameId(field.value)) continue;
    {
      // Known pools are the common case and need only the shared lock, so jackpot requests do not
      // queue behind each other here.
      std::shared_lock lock(pools_mutex_);
      if (pools_.count(field.value) || pools_.size() >= kMaxShownPools) return;
    }
    std::unique_lock lock(pools_mutex_);
    // The size is checked again because another thread may have inserted between the two locks:
    // with 63 pools, two threads can both pass the first check, but only one adds the 64th. A
    // duplicate name is dropped by the set.
    if (pools_.size() < kMaxShownPools) pools_.insert(field.value);
    return;
  }
}

http::Response OperationsHandler::MetricsPage() {
  std::vector<std::string> games;
  {
    // Copies the names so that the database queries below run without the lock.
    std::shared_lock lock(pools_mutex_);
    games.assign(pools_.begin(), pools_.end());
  }
  std::vector<std::pair<std::string, std::int64_t>> pools;
  for (std::string& game : games) {
    try {
      // Read into a variable before `game` is moved from on the next line.
      const std::int64_t amount = storage_.JackpotAmount(game, seed_);
      pools.emplace_back(std::move(game), amount);
    } catch (const StorageError&) {
      // The database is away: the page shows the rest (and /readyz says so).
    }
  }
  // Until set_open_connections is called the function is empty, and the page shows 0.
  http::Response res = http::Response::Text(200, metrics_.Render(open_connections_ ? open_connections_() : 0, pools));
  res.content_type = "text/plain; version=0.0.4; charset=utf-8";
  return res;
}

void OperationsHandler::Handle(http::Request request, http::Reply reply, const http::Offload& offload) {
  // Taken before the request is moved to another handler, as is the copy in `about`.
  const Endpoint endpoint = EndpointOfPath(request.path);
  // What the answer is logged and counted with (the request itself moves on).
  struct About {
    std::string client, method, path;
    std::size_t bytes_in;
    Clock::time_point start;
  };
  // Shared, so copying the callback does not copy the strings. The clock starts here, so time
  // spent waiting for a thread is part of the latency.
  auto about = std::make_shared<About>(About{request.peer, request.method, request.path, request.body.size(), Clock::now()});
  http::Reply counted = [this, endpoint, about, reply = std::move(reply)](http::Response response) {
    const auto latency = Clock::now() - about->start;
    metrics_.CountRequest(endpoint, response.status, latency);
    if (const char* reason = RefusalOf(response)) metrics_.OnRefused(reason);
    // Must precede the reply, which moves the response away along with its body size.
    server_log::Request(RequestLogEntry{about->client, about->method, EndpointName(endpoint), about->path,
                                        response.status, latency, about->bytes_in, response.body.size()});
    reply(std::move(response));
  };

  switch (endpoint) {
    case Endpoint::kLive:
      // Answered directly, without offload or the database, so it still works when the database
      // does not.
      return counted(IsRead(request) ? http::Response::Text(200, "ok") : NotAllowed());
    case Endpoint::kReady:
      if (!IsRead(request)) return counted(NotAllowed());
      return offload([this, counted = std::move(counted)] {
        try {
          storage_.JackpotAmount("readyz", seed_);  // a query the database must answer
          counted(http::Response::Text(200, "ready"));
        } catch (const std::exception& e) {
          // The cause goes to the log only; the client gets a general 503.
          server_log::Event("not_ready", std::string("not ready: ") + e.what());
          counted(http::Response::Text(503, "database unavailable"));
        }
      });
    case Endpoint::kMetrics:
      if (!IsRead(request)) return counted(NotAllowed());
      return offload([this, counted = std::move(counted)] { counted(MetricsPage()); });
    // The body is copied into the callback because the request itself moves on to the game's
    // handler.
    case Endpoint::kJackpot: {
      // Only a request the game's handler answered names a pool worth showing.
      auto game_reply = [this, counted = std::move(counted), body = request.body](http::Response response) {
        if (response.status == 200) NotePool(body);
        counted(std::move(response));
      };
      return game_.Handle(std::move(request), std::move(game_reply), offload);
    }
    default:
      // Unknown paths come here too: the game's handler answers them, and they are counted as
      // "other".
      return game_.Handle(std::move(request), std::move(counted), offload);
  }
}

}  // namespace server
