// Experience and the level curve.
#include <gtest/gtest.h>

#include <cstdint>

#include "rules/experience.h"

namespace slots::rules {
namespace {

TEST(Experience, ThresholdsFollowTheGeometricCurveInSinglePrecision) {
    const ExperienceCurve curve{10, 1.15f};
    const std::int64_t want[] = {11, 13, 15, 17, 20, 23, 26, 30, 35, 40};
    for (int level = 1; level <= 10; ++level) EXPECT_EQ(curve.Threshold(level), want[level - 1]) << level;
    EXPECT_EQ(curve.Threshold(20), 163);
    EXPECT_EQ(curve.Threshold(30), 662);
    EXPECT_EQ(curve.Threshold(50), 10836);
    EXPECT_GT(curve.Threshold(138), 2147483647LL) << "a threshold past the 32-bit range is kept";
    EXPECT_EQ(curve.Threshold(400), INT64_MAX) << "far up the curve it saturates instead of wrapping";
}

TEST(Experience, AGainAppliesEveryLevelItCompletes) {
    const ExperienceCurve curve{10, 1.15f};
    struct Case {
        LevelProgress before;
        std::int64_t gain;
        LevelProgress after;
        int levels;
    } cases[] = {
        {{1, 0, 0}, 30, {3, 6, 30}, 2},           // 11 and 13 complete two levels, 6 carry over
        {{1, 0, 0}, 10, {1, 10, 10}, 0},
        {{3, 6, 30}, 9, {4, 0, 39}, 1},            // exactly the threshold: up, nothing left
        {{1, 0, 0}, 0, {1, 0, 0}, 0},
        {{2, 20, 50}, 0, {2, 20, 50}, 0},          // a stored surplus waits for a gain ...
        {{2, 20, 50}, 1, {3, 8, 51}, 1},           // ... and applies with it
        {{7, 0, INT64_MAX - 5}, 10, {7, 10, INT64_MAX}, 0},  // the total saturates
    };
    for (const Case& c : cases) {
        LevelProgress p = c.before;
        EXPECT_EQ(GainExperience(p, c.gain, curve), c.levels) << c.gain;
        EXPECT_EQ(p, c.after) << "level " << p.level << " in level " << p.inLevel << " total " << p.total;
    }
    // The largest gain climbs the whole curve at once and stops where the rest falls short.
    LevelProgress huge;
    const int levels = GainExperience(huge, INT64_MAX, curve);
    EXPECT_EQ(huge.level, 1 + levels);
    EXPECT_GT(huge.level, 250);
    EXPECT_LT(huge.inLevel, curve.Threshold(huge.level));

    LevelProgress flat;
    EXPECT_EQ(GainExperience(flat, 5, ExperienceCurve{0, 1.15f}), 1) << "no thresholds: one level a gain";
}

TEST(Experience, ASpinEarnsATenthOfItsTotalBetDoubledUnderTheBooster) {
    EXPECT_EQ(SpinExperience(450'000, false), 45'000);
    EXPECT_EQ(SpinExperience(450'000, true), 90'000);
    EXPECT_EQ(SpinExperience(9, true), 0);
    EXPECT_EQ(SpinExperience(45, false), 4) << "truncated ...";
    EXPECT_EQ(SpinExperience(45, true), 8) << "... before doubling";
    EXPECT_EQ(SpinExperience(900'000'000, false), 90'000'001) << "the single-precision tenth, as ever";
}

}  // namespace
}  // namespace slots::rules
