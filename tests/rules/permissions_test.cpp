// The permission flags of a spin.
#include <gtest/gtest.h>

#include "rules/permissions.h"
#include "scripted_random.h"

namespace slots::rules {
namespace {

TEST(Permissions, FlagTablesFollowTheSpinCountAndTheOverrides) {
    // manyWilds, manyScatters, twoScatters, manyBonuses, otherSymbol, lineWins
    struct Case {
        int spinCount;
        float v;
        int freeSpins;
        bool booster;
        Permissions want;
    } cases[] = {
        // the generous first spins: every test on its own
        {50, 0.5f, 0, false, {false, true, false, true, true, false}},  // two scatters cleared by many
        {50, 0.9f, 0, false, {true, false, true, false, true, true}},
        {0, 0.6f, 0, false, {false, true, false, true, true, true}},    // 0.6 is both bands' edge
        {100, 0.96f, 0, false, {true, false, true, false, false, true}},
        {100, 0.40f, 0, false, {false, true, false, true, true, false}},
        // later spins: the first line that matches
        {101, 0.02f, 0, false, {false, true, false, false, false, false}},
        {500, 0.05f, 0, false, {true, false, false, false, false, false}},
        {101, 0.13f, 0, false, {false, false, false, true, false, false}},
        {101, 0.18f, 0, false, {false, false, true, false, false, false}},
        {101, 0.20f, 0, false, {false, false, false, false, true, false}},
        {101, 0.5f, 0, false, {false, false, false, false, false, false}},
        {500, 0.90f, 0, false, {false, false, false, false, false, true}},
        {500, 0.95f, 0, false, {false, false, false, false, false, true}},
        // a frozen count
        {kFrozenSpinCount, 0.1f, 0, false, {false, true, false, false, false, false}},
        {kFrozenSpinCount, 0.5f, 0, false, {false, false, true, false, false, false}},
        {kFrozenSpinCount, 0.7f, 0, false, {false, false, false, false, true, true}},
        {kFrozenSpinCount, 1.0f, 0, false, {false, false, false, false, false, true}},
        // five or more free spins left: never more than two scatters
        {500, 0.02f, 5, false, {false, false, false, false, false, false}},
        {50, 0.5f, 5, false, {false, false, true, true, true, false}},
        {50, 0.5f, 4, false, {false, true, false, true, true, false}},
        // a running booster: never the other symbol
        {50, 0.5f, 0, true, {false, true, false, true, false, false}},
        {kFrozenSpinCount, 0.6f, 0, true, {false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        testing::ScriptedRandom random;
        random.Floats({c.v});
        EXPECT_EQ(DrawPermissions(c.spinCount, c.freeSpins, c.booster, random), c.want)
            << "spins " << c.spinCount << " v " << c.v << " free " << c.freeSpins << " booster " << c.booster;
        EXPECT_EQ(random.draws(), 1) << "one draw a spin";
    }
}

}  // namespace
}  // namespace slots::rules
