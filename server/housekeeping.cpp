/*
 * Turns one clock reading into a cutoff for each of three deletions, and calls the caller's delete
 * function until each has run short.
 */
#include "housekeeping.h"

#include <chrono>

namespace server {

void PruneSchedule::RunIfDue(std::int64_t now_us, const DeleteChunk& delete_chunk) {
  if (now_us - last_run_us_ < kEveryUs && now_us >= last_run_us_) return;
  last_run_us_ = now_us;
  using std::chrono::microseconds;
  const std::int64_t window_us = std::chrono::duration_cast<microseconds>(rules_.window).count();
  const std::int64_t interval_us = std::chrono::duration_cast<microseconds>(rules_.interval).count();
  const struct {
    Pruned what;
    std::int64_t before_us;
  } steps[] = {
      {Pruned::kFullRateBuckets, now_us},
      {Pruned::kOldContributions, now_us - window_us},
      {Pruned::kOldClaims, now_us - interval_us},
  };
  for (const auto& step : steps) {
    // A full chunk may have left rows behind: exactly 5000 matching rows take two calls, the
    // second deleting 0.
    while (delete_chunk(step.what, step.before_us, kChunk) >= kChunk) {
    }
  }
}

}  // namespace server
