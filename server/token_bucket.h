#pragma once
// Token buckets, free of storage: a bucket holds up to `burst` tokens, gains `per_second` of
// them each second, and each request takes one; a request that finds none is refused until one
// has come back. The state is kept by the database (several servers share it), so it is plain
// values here.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace server {

struct RateRule {
  double per_second = 0;
  double burst = 0;  // 0: no limit
  bool limited() const { return burst > 0; }
};

struct BucketState {
  double tokens = 0;
  std::int64_t at_us = 0;  // when `tokens` was counted
};

// The bucket at `now_us`: `state` refilled since it was counted, or full when there is none
// (a bucket nobody used, or one forgotten once full). A clock that went back refills nothing.
inline BucketState BucketAt(const std::optional<BucketState>& state, const RateRule& rule, std::int64_t now_us) {
  if (!state) return {rule.burst, now_us};
  const double elapsed_s = static_cast<double>(std::max<std::int64_t>(0, now_us - state->at_us)) / 1e6;
  return {std::min(rule.burst, state->tokens + elapsed_s * rule.per_second), std::max(now_us, state->at_us)};
}

// Whole seconds until a bucket at `state` holds a token again (at least 1).
inline std::int64_t SecondsUntilToken(const BucketState& state, const RateRule& rule) {
  if (rule.per_second <= 0) return 24 * 3600;  // never refilled: say a day
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil((1.0 - state.tokens) / rule.per_second)));
}

// When a bucket at `state` is full again, after which it can be forgotten.
inline std::int64_t FullAt(const BucketState& state, const RateRule& rule) {
  if (rule.per_second <= 0) return state.at_us + std::int64_t{24} * 3600 * 1'000'000;
  const double missing = std::max(0.0, rule.burst - state.tokens);
  return state.at_us + static_cast<std::int64_t>(std::ceil(missing / rule.per_second * 1e6));
}

}  // namespace server
