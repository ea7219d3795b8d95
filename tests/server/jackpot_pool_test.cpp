// The jackpot pool rules on their own.

#include "jackpot_pool.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using server::JackpotPool;

// Apply adds the contribution before it settles a win, so the answer is the full sum and only then
// does the pool go back to its seed; Amount shows what is left afterwards.
TEST(JackpotPool, ContributionsAddUpAndAWinPaysEverythingThenRefills) {
  JackpotPool pool(10'000'000);
  EXPECT_EQ(pool.Apply(45'000, false), 10'045'000);
  EXPECT_EQ(pool.Apply(0, false), 10'045'000);
  EXPECT_EQ(pool.Apply(5, true), 10'045'005);  // the winning spin's own contribution counts
  EXPECT_EQ(pool.Amount(), 10'000'000);
  EXPECT_EQ(pool.Apply(0, true), 10'000'000);  // a win on a fresh pool pays the seed
}

TEST(JackpotPool, RefusesContributionsOutsideTheAllowedRange) {
  // The starting amount, 150, differs from the seed, 100, so a win settled before the range check
  // would show up as 100 in Amount.
  JackpotPool pool(100, 150);
  EXPECT_THROW(pool.Apply(-1, false), std::invalid_argument);
  EXPECT_THROW(pool.Apply(JackpotPool::kMaxContribution + 1, true), std::invalid_argument);
  EXPECT_EQ(pool.Amount(), 150);
  EXPECT_EQ(pool.Apply(JackpotPool::kMaxContribution, false), 150 + JackpotPool::kMaxContribution);
}

TEST(JackpotPool, StopsAtTheLargestAmountInsteadOfWrapping) {
  constexpr auto kTop = std::numeric_limits<std::int64_t>::max();
  JackpotPool pool(0, kTop - 10);
  // The pool is 10 below the top, so adding 100 would overflow a signed 64-bit value. The answer
  // stays at the top, and the win that follows pays that amount and refills to the seed of 0.
  EXPECT_EQ(pool.Apply(100, false), kTop);
  EXPECT_EQ(pool.Apply(1, true), kTop);
  EXPECT_EQ(pool.Amount(), 0);
}

TEST(JackpotPool, RejectsBadSeedsAndAmounts) {
  EXPECT_THROW(JackpotPool(-1), std::invalid_argument);
  EXPECT_THROW(JackpotPool(JackpotPool::kMaxSeed + 1), std::invalid_argument);
  EXPECT_THROW(JackpotPool(5, -1), std::invalid_argument);
}

TEST(JackpotPool, GameIdentifiersAreShortSafeNames) {
  struct Case {
    const char* id;
    bool valid;
  };
  // 64 characters is the longest name accepted and 65 the first refused. The cases hold only
  // pointers into these two strings, so both must outlive the loop.
  const std::string longest(64, 'g');
  const std::string too_long(65, 'g');
  for (const Case& c : {Case{"Game", true}, Case{"Game2", true}, Case{"slots-3_b", true},
                        Case{longest.c_str(), true}, Case{"", false}, Case{too_long.c_str(), false},
                        Case{"../Game", false}, Case{"Ga me", false}, Case{"Game/1", false},
                        Case{"Game.1", false}, Case{"G\xc3\xa4me", false}}) {
    EXPECT_EQ(JackpotPool::IsValidGameId(c.id), c.valid) << '"' << c.id << '"';
  }
}

}  // namespace
