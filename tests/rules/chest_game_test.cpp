// The chest pick game.
#include <gtest/gtest.h>

#include "rules/chest_game.h"
#include "scripted_random.h"

namespace slots::rules {
namespace {

// Tests the prize draw and the pick game separately: DrawChestPrize turns one or two scripted
// draws into an amount, while ChestGame takes amounts as they come and keeps the total and the
// end.
TEST(ChestGame, APrizeLiesBetweenOneLineBetAndTheTotalBet) {
    struct Case {
        std::vector<float> values;
        int prize, draws;
    } cases[] = {
        {{0.2f}, 0, 1},               // below the empty chance: an empty chest, no second draw
        {{0.25f, 0.0f}, 50'000, 2},
        {{0.25f, 0.5f}, 250'000, 2},  // halfway from 50,000 to 450,000
        {{1.0f, 1.0f}, 450'000, 2},
    };
    for (const Case& c : cases) {
        testing::ScriptedRandom random;
        random.Floats(c.values);
        // With a line bet of 50,000 and 9 lines the total bet is 450,000, so a second draw of 0.5
        // gives 50,000 + 0.5 * 400,000 = 250,000.
        EXPECT_EQ(DrawChestPrize(50'000, 9, random), c.prize);
        EXPECT_EQ(random.draws(), c.draws);
    }
}

TEST(ChestGame, PrizesAreCreditedUntilAnEmptyChestOrTheLastOne) {
    // Three chests, so the end after the second pick comes from the empty chest and not from
    // running out.
    ChestGame game(3);
    EXPECT_EQ(game.Open(100).credit, 100);
    const ChestGame::Opened empty = game.Open(0);
    EXPECT_TRUE(empty.counted && empty.ended);
    EXPECT_EQ(empty.credit, 0);
    EXPECT_TRUE(game.ended());
    EXPECT_EQ(game.total(), 100) << "the win shown is what was found";
    EXPECT_FALSE(game.Open(500).counted) << "a pick after the end changes nothing";
    EXPECT_EQ(game.total(), 100);

    ChestGame full(2);
    EXPECT_FALSE(full.Open(100).ended);
    const ChestGame::Opened last = full.Open(200);
    EXPECT_TRUE(last.ended);
    // The pick that ends the game by opening the last chest still pays its prize.
    EXPECT_EQ(last.credit, 200);
    EXPECT_EQ(full.total(), 300);
    EXPECT_EQ(full.Open(50).credit, 0) << "after the last chest a pick ends the game as an empty one";
    EXPECT_TRUE(full.ended());
}

}  // namespace
}  // namespace slots::rules
