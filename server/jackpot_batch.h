#pragma once
// The settlement of one group of jackpot requests, free of storage: each back-end loads the state
// the group needs, lets this decide every request in order, and writes back what changed in the
// same transaction, so that the rules hold whichever back-end (or how many servers) run them.
//
// In order, a request is refused when its client address is over its rate (429), when it claims
// a win that the claim rules do not allow (403: the address did not contribute to that pool in
// the claim window; 429: the address was paid that pool within the claim interval), and when it
// would start a pool of a new game past the games quota (403). A refused request changes no pool,
// claim or contribution (a refused claim still spent its token). Otherwise the jackpot rules
// apply, and the address's contribution (add > 0) or paid claim is noted.

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "storage.h"

namespace server {

// A pool's game and a client address.
using GameClient = std::pair<std::string, std::string>;

// What the database holds of the keys a group touches.
struct JackpotBatchState {
  std::map<std::string, std::int64_t> pools;  // the stored pools among the group's games
  std::set<std::string> known_games;          // the group's games that are registered
  std::int64_t games_in_all = 0;              // registered games in all
  std::map<std::string, BucketState> buckets;  // the stored buckets among the group's rate keys
  std::map<GameClient, std::int64_t> contributed_us;  // last contribution of an address to a pool
  std::map<GameClient, std::int64_t> claimed_us;      // last paid claim of an address of a pool
};

// A bucket to write back, with when it is full again (when it may be forgotten).
struct BucketWrite {
  BucketState state;
  std::int64_t full_us = 0;
};

// The answers, and what the back-end writes back.
struct JackpotBatchChanges {
  std::vector<JackpotAnswer> answers;
  std::map<std::string, std::int64_t> pools;  // every pool that changed or was started
  std::vector<std::string> new_games;         // games to register
  std::map<std::string, BucketWrite> buckets;
  std::map<GameClient, std::int64_t> contributed_us;
  std::map<GameClient, std::int64_t> claimed_us;
};

// Why the jackpot rules refuse a request, and the refusal it is answered with (`retry_after_s`
// for the 429s).
enum class JackpotRefused { kRate, kClaimWindow, kClaimInterval, kGamesQuota };
Refusal JackpotRefusal(JackpotRefused why, const StoragePolicy& policy, std::int64_t retry_after_s = 0);

JackpotBatchChanges SettleJackpotBatch(std::span<const JackpotRequest> requests, std::int64_t seed,
                                       std::int64_t now_us, const StoragePolicy& policy,
                                       const JackpotBatchState& state);

// The keys a group touches: its games, rate keys and (game, client) pairs, each once, sorted (the
// order in which the PostgreSQL back-end locks rows, so that two servers never wait in a cycle).
struct JackpotBatchKeys {
  std::vector<std::string> games;
  std::vector<std::string> rate_keys;
  std::vector<GameClient> game_clients;
};
JackpotBatchKeys KeysOf(std::span<const JackpotRequest> requests);

}  // namespace server
