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

  // Reads and writes the database on a worker; a jackpot change is handed to the committer at
  // once and answered once it is durable.
  void Handle(http::Request request, http::Reply reply, const http::Offload& offload) override;
  // Avatar uploads may carry kMaxPayload, every other request kMaxFormBytes.
  std::size_t BodyLimit(const http::Request& head) const override;

 private:
  // Answers every request but a jackpot change; may block.
  http::Response Serve(const http::Request& req);

  Storage& storage_;
  JackpotCommitter& jackpot_;
};

}  // namespace server
