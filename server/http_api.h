#pragma once
// The game's web endpoints: ranking records, avatar upload and download, the jackpot, and a
// health check. Every input is checked; bad input gets HTTP 400 with a short reason and changes
// nothing. Writes are held to rates per client address and per device (429 with Retry-After),
// and to quotas (403); database failures get 503. Every refusal changes nothing, and its body is
// a sentence, never a number the game could take for an amount.

#include <functional>
#include <vector>

#include "http/client_address.h"
#include "http/message.h"
#include "jackpot_committer.h"
#include "low_priority_pool.h"
#include "ranking_reply.h"
#include "record_committer.h"
#include "storage.h"

namespace server {

// Rows of the ranking above the asking player's own row.
inline constexpr int kRankingTopRows = 10;
// The largest body of a request that is not an avatar upload (a form of a few short fields).
inline constexpr std::size_t kMaxFormBytes = 8192;

// The token buckets of the writes (a rule with burst 0 is no limit). A client address is an IPv4
// address or an IPv6 /64; many players behind one NAT share their address's buckets.
struct RateLimits {
  RateRule records_per_address{50, 500};  // ranking posts ("update" and "getrank")
  RateRule records_per_device{2, 30};
  RateRule uploads_per_address{20.0 / 60, 20};  // avatar uploads
  RateRule uploads_per_device{2.0 / 60, 5};
  RateRule jackpot_per_address{50, 500};  // jackpot contributions and claims
};

struct ApiOptions {
  RateLimits rates;
  // Proxies allowed to name the client in X-Forwarded-For.
  std::vector<http::Network> trusted_proxies;
  // Ranking queries at once, on threads of lower priority than the writers and the I/O; more wait.
  int ranking_reads = 4;
  // Avatar decodes at once (each may take its bounds' memory), at the same lower priority.
  int avatar_decodes = 2;
  std::function<std::int64_t()> clock = WallClockMicros;
};

class GameApi final : public http::RequestHandler {
 public:
  // `storage`, `records` and `jackpot` must outlive this.
  GameApi(Storage& storage, RecordCommitter& records, JackpotCommitter& jackpot, ApiOptions options = {});

  // Reads and writes the database on a worker; a jackpot change is handed to the committer at
  // once and answered once it is durable.
  void Handle(http::Request request, http::Reply reply, const http::Offload& offload) override;
  // Avatar uploads may carry kMaxPayload, every other request kMaxFormBytes.
  std::size_t BodyLimit(const http::Request& head) const override;

 private:
  // Answers every request but a jackpot change; may block.
  http::Response Serve(const http::Request& req, const std::string& client);
  http::Response HandleControl(const http::Request& req, const std::string& client);
  http::Response HandleUpload(const http::Request& req, const std::string& client);
  http::Response HandleAvatar(const http::Request& req, std::string_view rest);

  Storage& storage_;
  RecordCommitter& records_;
  JackpotCommitter& jackpot_;
  const ApiOptions options_;
  LowPriorityPool ranking_reads_;
  LowPriorityPool avatar_decodes_;
  RankingReplies ranking_replies_;
};

}  // namespace server
