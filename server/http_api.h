#pragma once
// The game's web endpoints: ranking records, avatar upload and download, the jackpot, and a
// health check. Every input is checked; bad input gets HTTP 400 with a short reason and changes
// nothing. Database failures get 503.

#include <httplib.h>

#include "jackpot_committer.h"
#include "storage.h"

namespace server {

// Rows of the ranking above the asking player's own row.
inline constexpr int kRankingTopRows = 10;

// Adds the endpoints to `http`. `storage` and `jackpot` must outlive the server's handlers.
void RegisterRoutes(httplib::Server& http, Storage& storage, JackpotCommitter& jackpot);

}  // namespace server
