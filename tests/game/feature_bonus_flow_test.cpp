// A spin with three bonus symbols, through the machine's own bonus rule, to the bonus game and
// back to the reels.
#include <gtest/gtest.h>

#include "features/bonus_controller.h"
#include "features/wheel_controller.h"
#include "tests/game/feature_fixture.h"
#include "screens/scene_find.h"

namespace slots::testing {
namespace {

class BonusFlowTest : public FeatureTest {
protected:
    // Spins onto a grid with the bonus symbol on the top row of reels 2 to 4 and no line win;
    // returns when the bonus screen is open.
    void SpinToBonus() {
        const int bonus = m->bonusIndex;
        ASSERT_GE(bonus, 0);
        // Reel by reel, top row first; rows of normal symbols that pay nothing.
        m->forcedResult = {0, 2, 4, bonus, 3, 5, bonus, 4, 0, bonus, 5, 1, 4, 0, 2};
        m->isInput = true;
        m->Spin();
        Advance(8.0);
        ASSERT_TRUE(Shown(Find("BonusScreen")));
        ASSERT_FALSE(m->inBonus);
    }
};

TEST_F(BonusFlowTest, ChestsOpenOnTheBonusAndTheirCloseResumesAutoSpinning) {
    StartMachine("Game2");
    SpinToBonus();
    EXPECT_EQ(FindInScene<BonusController>()->game.picksLeft(), 6) << "the opening prepared a game";
    m->isAuto = true;  // the close hands back to the auto loop
    const int spins = m->totalSpin;
    engine.random.QueueValue(0.1f);  // an empty chest
    Click("Chest3");
    Advance(3.0);
    EXPECT_EQ(Triggers("Canvas/BonusScreen", "Hide"), 1);
    Advance(0.99);
    EXPECT_EQ(m->totalSpin, spins);
    Advance(0.02);
    EXPECT_EQ(m->totalSpin, spins + 1) << "auto spinning resumes a second after the close";
    m->isAuto = false;
}

TEST_F(BonusFlowTest, TheWheelOpensOnTheBonusAndPaysOnce) {
    StartMachine("Game");
    SpinToBonus();
    const double before = m->money;
    Click("spinBut");
    Advance(FindInScene<WheelController>()->lastDuration);
    EXPECT_EQ(m->money, before + FindInScene<WheelController>()->wheelRewards[static_cast<std::size_t>(
                                     FindInScene<WheelController>()->lastIndex)].Reward);
    Advance(2.0 + (5.0 - FindInScene<WheelController>()->lastDuration));  // the close: 7 s after the turn started
    EXPECT_EQ(Triggers("Canvas/BonusScreen", "Hide"), 1);
    EXPECT_TRUE(Shown(Find("MainGame")));
    Advance(10.0);
    EXPECT_EQ(m->totalSpin, 1) << "no spin starts by itself outside auto mode";
}

}  // namespace
}  // namespace slots::testing
