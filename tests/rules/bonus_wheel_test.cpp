// The bonus wheel's banded draw.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "rules/bonus_wheel.h"
#include "scripted_random.h"

namespace slots::rules {
namespace {

const std::vector<int> kPrizes = {100'000, 200'000, 500'000, 1'000'000, 2'000'000, 5'000'000};

TEST(BonusWheel, BigPrizesComeOnlyInTheirBands) {
    struct Case {
        std::vector<int> prizes;
        std::vector<int> segments;
        float band;
        int want, draws;
    } cases[] = {
        {kPrizes, {5}, 0.05f, 5, 2},            // the widest band: any segment stands
        {kPrizes, {5, 4, 3}, 0.25f, 3, 4},      // up to 1,000,000: drawn again until within
        {kPrizes, {3, 4, 0}, 0.26f, 0, 4},      // above 0.25: up to 500,000 only
        {kPrizes, {2}, 1.0f, 2, 2},
        {{2'000'000, 5'000'000}, {1}, 0.9f, 1, 2},  // nothing within the cap: the first draw stands
    };
    for (const Case& c : cases) {
        testing::ScriptedRandom random;
        random.Ints(c.segments).Floats({c.band});
        EXPECT_EQ(DrawWheelSegment(c.prizes, random), c.want) << "band " << c.band;
        EXPECT_EQ(random.draws(), c.draws);
        EXPECT_TRUE(random.drained());
    }
    testing::ScriptedRandom random;
    EXPECT_EQ(DrawWheelSegment({}, random), -1);
    EXPECT_EQ(random.draws(), 0) << "an empty wheel draws nothing";
}

TEST(BonusWheel, EachSegmentComesAsOftenAsItsBandsAllow) {
    // 5 % any segment, 20 % the four up to 1,000,000, 75 % the three up to 500,000.
    const std::array<double, 6> want = {0.05 / 6 + 0.2 / 4 + 0.75 / 3, 0.05 / 6 + 0.2 / 4 + 0.75 / 3,
                                        0.05 / 6 + 0.2 / 4 + 0.75 / 3, 0.05 / 6 + 0.2 / 4, 0.05 / 6, 0.05 / 6};
    constexpr int kDraws = 200'000;
    testing::ScriptedRandom random(7);
    std::array<int, 6> seen{};
    for (int i = 0; i < kDraws; ++i) seen[static_cast<std::size_t>(DrawWheelSegment(kPrizes, random))] += 1;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const double expected = want[i] * kDraws;
        EXPECT_NEAR(seen[i], expected, 5 * std::sqrt(expected)) << "segment " << i;
    }
}

}  // namespace
}  // namespace slots::rules
