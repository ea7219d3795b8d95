/*
 * Settles a group of jackpot requests entirely in memory. KeysOf tells the back-end which rows to
 * load into a JackpotBatchState, and SettleJackpotBatch then decides the requests one after
 * another. What an earlier request changed is looked up before the loaded state, so a later
 * request of the same group sees it. The result holds one answer per request, at the same index,
 * next to the rows to write back.
 */
#include "jackpot_batch.h"

#include "jackpot_pool.h"

namespace server {
namespace {

// Only whole minutes are told as minutes: 600 s gives "10 minutes", but 90 s gives "90 seconds",
// because 90 / 60 truncates to 1.
std::string Minutes(std::chrono::seconds s) {
  const auto minutes = s.count() / 60;
  return minutes * 60 == s.count() ? std::to_string(minutes) + " minutes" : std::to_string(s.count()) + " seconds";
}

}  // namespace

Refusal JackpotRefusal(JackpotRefused why, const StoragePolicy& policy, std::int64_t retry_after_s) {
  switch (why) {
    case JackpotRefused::kRate:
      return Refusal{429, "too many jackpot requests from this address", retry_after_s};
    case JackpotRefused::kClaimWindow:
      return Refusal{403,
                     "jackpot claim refused: no contribution to this pool from this address in the last " +
                         Minutes(policy.claims.window),
                     0, "claim_window"};
    case JackpotRefused::kClaimInterval:
      return Refusal{429,
                     "jackpot claim refused: this address was paid this pool less than " +
                         Minutes(policy.claims.interval) + " ago",
                     retry_after_s, "claim_interval"};
    case JackpotRefused::kGamesQuota:
      break;
  }
  return Refusal{403, "quota: the server keeps at most " + std::to_string(policy.quotas.games) + " games", 0};
}

JackpotBatchKeys KeysOf(std::span<const JackpotRequest> requests) {
  std::set<std::string> games, keys;
  std::set<GameClient> pairs;
  for (const JackpotRequest& r : requests) {
    games.insert(r.game);
    // This must stay the same test as in SettleJackpotBatch: a bucket left out here would be
    // settled there as if none were stored.
    if (!r.rate.key.empty() && r.rate.rule.limited()) keys.insert(r.rate.key);
    pairs.emplace(r.game, r.client);
  }
  return {{games.begin(), games.end()}, {keys.begin(), keys.end()}, {pairs.begin(), pairs.end()}};
}

JackpotBatchChanges SettleJackpotBatch(std::span<const JackpotRequest> requests, std::int64_t seed,
                                       std::int64_t now_us, const StoragePolicy& policy,
                                       const JackpotBatchState& state) {
  JackpotBatchChanges out;
  out.answers.reserve(requests.size());
  std::map<std::string, JackpotPool> pools;
  std::set<std::string> registered = state.known_games;
  std::map<std::string, BucketState> buckets;
  const std::int64_t window_us = std::chrono::duration_cast<std::chrono::microseconds>(policy.claims.window).count();
  const std::int64_t interval_us =
      std::chrono::duration_cast<std::chrono::microseconds>(policy.claims.interval).count();
  // A time set earlier in this group wins over the loaded one, so a claim can rest on a
  // contribution made just before it in the group.
  const auto last = [](const std::map<GameClient, std::int64_t>& changed, const std::map<GameClient, std::int64_t>& stored,
                       const GameClient& key) -> std::optional<std::int64_t> {
    if (auto it = changed.find(key); it != changed.end()) return it->second;
    if (auto it = stored.find(key); it != stored.end()) return it->second;
    return std::nullopt;
  };

  for (const JackpotRequest& r : requests) {
    JackpotAnswer answer;
    // Each use must be followed by `continue`: a second answer for one request would shift the
    // later answers against their callers.
    const auto refuse = [&](JackpotRefused why, std::int64_t retry_after_s = 0) {
      answer.refusal = JackpotRefusal(why, policy, retry_after_s);
      out.answers.push_back(std::move(answer));
    };

    if (!r.rate.key.empty() && r.rate.rule.limited()) {
      // A key already used in this group goes on from its reduced bucket; starting again from the
      // stored one would let several requests spend the same token.
      auto known = buckets.find(r.rate.key);
      std::optional<BucketState> stored;
      if (known != buckets.end()) {
        stored = known->second;
      } else if (auto it = state.buckets.find(r.rate.key); it != state.buckets.end()) {
        stored = it->second;
      }
      BucketState bucket = BucketAt(stored, r.rate.rule, now_us);
      if (bucket.tokens < 1.0) {
        refuse(JackpotRefused::kRate, SecondsUntilToken(bucket, r.rate.rule));
        continue;
      }
      bucket.tokens -= 1.0;
      buckets[r.rate.key] = bucket;
    }

    auto pool = pools.find(r.game);
    if (pool == pools.end()) {
      const auto stored = state.pools.find(r.game);
      pool = pools.emplace(r.game, JackpotPool(seed, stored == state.pools.end() ? seed : stored->second)).first;
    }
    const GameClient who{r.game, r.client};
    if (r.win) {
      const auto contributed = last(out.contributed_us, state.contributed_us, who);
      if (!contributed || *contributed < now_us - window_us) {
        refuse(JackpotRefused::kClaimWindow);
        continue;
      }
      const auto claimed = last(out.claimed_us, state.claimed_us, who);
      if (claimed && interval_us > 0 && *claimed > now_us - interval_us) {
        const std::int64_t wait_us = *claimed + interval_us - now_us;
        // Rounded up, so that the client does not come back too early: 1,200,000 us left gives 2
        // s.
        refuse(JackpotRefused::kClaimInterval, (wait_us + 999'999) / 1'000'000);
        continue;
      }
    }
    const bool changes = r.add > 0 || r.win;
    if (changes && !registered.count(r.game)) {
      // Games added by this group count too: with a quota of 100 and 99 stored, the first new game
      // passes (99 + 0) and a second is refused (99 + 1).
      if (state.games_in_all + static_cast<std::int64_t>(out.new_games.size()) >= policy.quotas.games) {
        refuse(JackpotRefused::kGamesQuota);
        continue;
      }
      registered.insert(r.game);
      out.new_games.push_back(r.game);
    }
    answer.amount = pool->second.Apply(r.add, r.win);
    if (changes) out.pools[r.game] = pool->second.Amount();
    if (r.add > 0) out.contributed_us[who] = now_us;
    if (r.win) out.claimed_us[who] = now_us;
    out.answers.push_back(std::move(answer));
  }
  // FullAt needs the rule, which only the requests carry, hence this second pass. A key whose
  // requests were all refused for their rate has no entry and is not written.
  for (const JackpotRequest& r : requests) {
    auto it = buckets.find(r.rate.key);
    if (it != buckets.end()) out.buckets[it->first] = BucketWrite{it->second, FullAt(it->second, r.rate.rule)};
  }
  return out;
}

}  // namespace server
