#pragma once
// The server's operating endpoints around the game's: GET /livez (the process answers), GET
// /readyz (the database answers a query) and GET /metrics (Prometheus text format); every other
// request goes to the game's handler, and every answer is counted in the metrics and written to
// the request log.

#include <cstdint>
#include <functional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "http/message.h"
#include "operations/metrics.h"
#include "storage.h"

namespace server {

class OperationsHandler final : public http::RequestHandler {
 public:
  // Each must outlive this. `open_connections` tells the HTTP layer's count (set once it runs).
  OperationsHandler(http::RequestHandler& game, Storage& storage, Metrics& metrics, std::int64_t jackpot_seed);

  void set_open_connections(std::function<std::size_t()> open_connections) {
    open_connections_ = std::move(open_connections);
  }

  void Handle(http::Request request, http::Reply reply, const http::Offload& offload) override;
  std::size_t BodyLimit(const http::Request& head) const override { return game_.BodyLimit(head); }

 private:
  // The pools shown by /metrics: of the games whose jackpot this server answered (at most
  // kMaxShownPools, so that made-up game names cannot grow the exposition without end).
  static constexpr std::size_t kMaxShownPools = 64;
  void NotePool(std::string_view form);
  http::Response MetricsPage();

  http::RequestHandler& game_;
  Storage& storage_;
  Metrics& metrics_;
  const std::int64_t seed_;
  std::function<std::size_t()> open_connections_;
  std::shared_mutex pools_mutex_;
  std::set<std::string, std::less<>> pools_;
};

}  // namespace server
