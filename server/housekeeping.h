#pragma once
// Forgetting the limits' state that no longer matters: full rate buckets, jackpot contributions
// older than the claim window, and claims older than the claim interval. The schedule and the
// steps are the same on every back-end; each deletes a chunk of rows its own way.

#include <cstdint>
#include <functional>

#include "storage.h"

namespace server {

// What a pruning step forgets: rows older than the cutoff it is given.
enum class Pruned {
  kFullRateBuckets,    // buckets full again by the cutoff (a full bucket is the same as none)
  kOldContributions,   // contributions made before the cutoff (outside the claim window)
  kOldClaims,          // claims paid before the cutoff (outside the claim interval)
};

// Runs the pruning once a minute, a few thousand rows a transaction, so that each holds the
// database's write lock only briefly. Used from one thread (the housekeeping thread).
class PruneSchedule {
 public:
  static constexpr int kChunk = 5000;  // rows a deleting transaction deletes at most
  static constexpr std::int64_t kEveryUs = 60'000'000;

  // Deletes at most `limit` rows of `what` older than `before_us` in a transaction of its own,
  // and returns how many it deleted.
  using DeleteChunk = std::function<int(Pruned what, std::int64_t before_us, int limit)>;

  explicit PruneSchedule(const ClaimRules& rules) : rules_(rules) {}

  // When a minute has passed since the last run (or the clock went back), deletes the state that
  // no longer matters at `now_us`: each step's chunks until one deletes fewer than kChunk.
  void RunIfDue(std::int64_t now_us, const DeleteChunk& delete_chunk);

 private:
  ClaimRules rules_;
  std::int64_t last_run_us_ = 0;
};

}  // namespace server
