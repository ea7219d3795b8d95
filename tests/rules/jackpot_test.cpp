// The jackpot: a spin's contribution and the pool arithmetic.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "rules/jackpot.h"

namespace slots::rules {
namespace {

// Covers the jackpot's three parts: the share of a bet that goes into the pool, the pool's
// arithmetic, and the check on game identifiers. Apply adds a contribution and returns the amount
// reached, which on a win is the payout, and the pool then goes back to its seed. Amount shows
// what is left afterwards, so the tests read both.
TEST(Jackpot, ASpinContributesATenthOfItsTotalBetInWholeCredits) {
    struct Case {
        double totalBet;
        int want;
    } cases[] = {{450'000, 45'000}, {15, 1}, {10, 1}, {9, 0}, {99, 9}, {0, 0}, {-50, 0},
                 {900'000'000, 90'000'001},  // the single-precision tenth, as ever
                 {1e300, std::numeric_limits<int>::max()}};
    for (const Case& c : cases) EXPECT_EQ(JackpotContribution(c.totalBet), c.want) << c.totalBet;
}

TEST(JackpotPool, ContributionsAddUpAndAWinPaysEverythingThenRefills) {
    JackpotPool pool(10'000'000);
    EXPECT_EQ(pool.Apply(45'000, false), 10'045'000);
    EXPECT_EQ(pool.Apply(0, false), 10'045'000);
    EXPECT_EQ(pool.Apply(5, true), 10'045'005);  // the winning spin's own contribution counts
    EXPECT_EQ(pool.Amount(), 10'000'000);
    EXPECT_EQ(pool.Apply(0, true), 10'000'000);  // a win on a fresh pool pays the seed
}

// The refused call with the win flag set must neither pay nor refill, so the amount is still 150
// and not the seed of 100. The largest contribution itself is accepted.
TEST(JackpotPool, RefusesContributionsOutsideTheAllowedRange) {
    JackpotPool pool(100, 150);
    EXPECT_THROW(pool.Apply(-1, false), std::invalid_argument);
    EXPECT_THROW(pool.Apply(JackpotPool::kMaxContribution + 1, true), std::invalid_argument);
    EXPECT_EQ(pool.Amount(), 150);
    EXPECT_EQ(pool.Apply(JackpotPool::kMaxContribution, false), 150 + JackpotPool::kMaxContribution);
}

TEST(JackpotPool, StopsAtTheLargestAmountInsteadOfWrapping) {
    constexpr auto kTop = std::numeric_limits<std::int64_t>::max();
    // Seed 0 and a starting amount 10 below the top: adding 100 would overflow, so the pool stops
    // at the top, and a win pays that and leaves 0.
    JackpotPool pool(0, kTop - 10);
    EXPECT_EQ(pool.Apply(100, false), kTop);
    EXPECT_EQ(pool.Apply(1, true), kTop);
    EXPECT_EQ(pool.Amount(), 0);
}

// The seed and the starting amount are checked separately: the last case has a good seed of 5 and
// a negative amount.
TEST(JackpotPool, RejectsBadSeedsAndAmounts) {
    EXPECT_THROW(JackpotPool(-1), std::invalid_argument);
    EXPECT_THROW(JackpotPool(JackpotPool::kMaxSeed + 1), std::invalid_argument);
    EXPECT_THROW(JackpotPool(5, -1), std::invalid_argument);
}

TEST(JackpotPool, GameIdentifiersAreShortSafeNames) {
    // The cases sit on both sides of the length limit, 64 characters being accepted and 65 not,
    // and the last one has a letter outside ASCII.
    struct Case {
        std::string id;
        bool valid;
    } cases[] = {{"Game", true},          {"Game2", true},      {"slots-3_b", true},      {std::string(64, 'g'), true},
                 {"", false},             {std::string(65, 'g'), false}, {"../Game", false}, {"Ga me", false},
                 {"Game/1", false},       {"Game.1", false},    {"G\xc3\xa4me", false}};
    for (const Case& c : cases) EXPECT_EQ(JackpotPool::IsValidGameId(c.id), c.valid) << '"' << c.id << '"';
}

}  // namespace
}  // namespace slots::rules
