#pragma once
// Ranges of experience for counting a player's rank without counting every player ahead: the
// database keeps, per game and range, how many players it holds (kept by triggers in the same
// transaction as every change of a record), so a rank is the sum of the counts of the ranges
// above the player's (at most a few thousand rows) plus the players ahead within its own range.
// A range holds the numbers with the same number of digits and the same first two digits (0 to 9
// each alone, then 10 to 10, 11 to 11, …, 99, 100 to 109, …, 990 to 999, 1000 to 1099, …): each
// spans at most a tenth of its values, so players spread over a few orders of magnitude of
// experience fall into hundreds of ranges.

#include <cstdint>
#include <limits>
#include <string>

namespace server {

// The ranges as SQL rows "(bucket, lower, upper)", bucket numbers rising with experience and
// bounds inclusive, covering 0 to 2^63 - 1 without gaps.
inline std::string RankBucketRows() {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::string rows;
  int bucket = 0;
  const auto add = [&](std::int64_t lower, std::int64_t upper) {
    if (!rows.empty()) rows += ',';
    rows += '(' + std::to_string(bucket++) + ',' + std::to_string(lower) + ',' + std::to_string(upper) + ')';
  };
  for (std::int64_t v = 0; v < 10; ++v) add(v, v);
  for (std::int64_t scale = 1;; scale *= 10) {  // the value of one step of the second digit
    for (std::int64_t lead = 10; lead < 100; ++lead) {
      const std::int64_t lower = lead * scale;
      // The last range of 19 digits ends at the largest value.
      const bool last = lead + 1 > kMax / scale;
      add(lower, last ? kMax : (lead + 1) * scale - 1);
      if (last) return rows;
    }
  }
}

}  // namespace server
