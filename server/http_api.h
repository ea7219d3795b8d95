#pragma once
// The game's web endpoints: ranking records, avatar upload and download, the jackpot, and a
// health check. Every input is checked; bad input gets HTTP 400 with a short reason and changes
// nothing. Database failures get 503.

#include "http/message.h"
#include "jackpot_committer.h"
#include "storage.h"

namespace server {

// Rows of the ranking above the asking player's own row.
inline constexpr int kRankingTopRows = 10;
// The largest body of a request that is not an avatar upload (a form of a few short fields).
inline constexpr std::size_t kMaxFormBytes = 8192;

class GameApi final : public http::RequestHandler {
 public:
  // `storage` and `jackpot` must outlive this.
  GameApi(Storage& storage, JackpotCommitter& jackpot) : storage_(storage), jackpot_(jackpot) {}

  // Answers at once, except a jackpot change, which is answered once it is durable.
  void Handle(http::Request request, http::Reply reply) override;
  // Avatar uploads may carry kMaxPayload, every other request kMaxFormBytes.
  std::size_t BodyLimit(const http::Request& head) const override;

 private:
  Storage& storage_;
  JackpotCommitter& jackpot_;
};

}  // namespace server
