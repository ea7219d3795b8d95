// Experience and levels.
#include <gtest/gtest.h>

#include "content/machine_scene.h"
#include "progression/experience.h"
#include "tests/game/settlement_fixture.h"
#include "screens/scene_find.h"

namespace slots::testing {
namespace {

class ProgressionTest : public SettlementTest {
protected:
    // The curve's arithmetic is tested on a small curve of its own: base 10, factor 1.15.
    Experience* UseSmallCurve() {
        Experience* xp = FindInScene<Experience>();
        xp->vExpBase = 10;
        xp->vExpMod = 1.15f;
        xp->vExpLeft = xp->Threshold(xp->vLevel);
        m->LevelUpdate(0);
        return xp;
    }
    // A paid spin onto a grid that pays nothing, played until the machine takes the next one.
    void PlainSpin() {
        const double evaluation = SpinOnto(Blank());
        RunTo(evaluation + 1.1);
    }
};

TEST_F(ProgressionTest, FreshPlayerIsLevelOneWithTheFirstLevelToGo) {
    StartMachine();
    EXPECT_EQ(Label(m->LevelName), "1");
    EXPECT_EQ(Label(m->LevelProcess), "0/448500") << "the machines' curve: base 390,000, factor 1.15";
    EXPECT_FLOAT_EQ(m->processLevel->fillAmount, 0);
}

TEST_F(ProgressionTest, TenSpinsAtTheLowestBetMakeLevelTwoAndEnteringAMachineChangesNoLevel) {
    StartMachine();
    EXPECT_EQ(FindInScene<Experience>()->vExpBase, content::kLevelCurveBase);
    for (int spin = 1; spin <= 10; ++spin) {
        PlainSpin();
        EXPECT_EQ(FindInScene<Experience>()->vLevel, spin < 10 ? 1 : 2) << "after spin " << spin;
    }
    EXPECT_EQ(Label(m->LevelName), "2");
    EXPECT_EQ(Label(m->LevelProcess), "1500/515775");
    // Entering the machines again and again, without a spin, leaves the level as it is, even
    // with more stored inside the level than it takes (a surplus from before this curve).
    store.SetString("playerCurEXP", "2000000");
    for (const char* machine : {"Game", "Game2", "Game3", "Game"}) {
        MachineTest::StartMachine(machine);
        EXPECT_EQ(FindInScene<Experience>()->vLevel, 2) << machine;
        EXPECT_EQ(store.GetInt("playerLevel"), 2) << machine;
    }
}

TEST_F(ProgressionTest, OneSpinAtTheTopBetAppliesEveryLevelItCompletes) {
    StartMachine();
    m->SetMoney(2'000'000'000);
    m->betIndex = 10;
    m->SetLine();
    PlainSpin();
    Experience* xp = FindInScene<Experience>();
    // A tenth of 900,000,000 through the single-precision 0.1.
    EXPECT_EQ(xp->allEXP, 90'000'001);
    // The levels that this completes from level 1, along the curve.
    int level = 1;
    std::int64_t left = xp->allEXP;
    while (left >= xp->Threshold(level)) left -= xp->Threshold(level++);
    EXPECT_GT(level, 20);
    EXPECT_EQ(xp->vLevel, level);
    EXPECT_EQ(xp->vCurrExp, left);
    EXPECT_LT(xp->vCurrExp, xp->vExpLeft) << "no backlog for later calls";
    EXPECT_EQ(store.GetInt("playerLevel"), level);
    EXPECT_EQ(Label(m->LevelName), std::to_string(level));
}

TEST_F(ProgressionTest, AGainAppliesEveryLevelItCompletesWithTheSurplusCarriedAndEverythingStored) {
    StartMachine();
    UseSmallCurve();
    m->LevelUpdate(30);  // completes 11 and 13: two levels, 6 over
    EXPECT_EQ(Label(m->LevelName), "3");
    EXPECT_EQ(Label(m->LevelProcess), "6/15");
    m->LevelUpdate(0);  // nothing is left for a later call
    EXPECT_EQ(Label(m->LevelName), "3");
    m->LevelUpdate(9);  // exactly the threshold: level up, 0 left
    EXPECT_EQ(Label(m->LevelProcess), "0/17");
    EXPECT_EQ(store.GetInt("playerLevel"), 4);
    EXPECT_EQ(store.GetString("playerEXP"), "39");
    EXPECT_EQ(store.GetString("playerCurEXP"), "0");

    m->LevelUpdate(5);
    StartMachine();  // a restart restores all three exactly
    const Experience* xp = FindInScene<Experience>();
    EXPECT_EQ(xp->vLevel, 4);
    EXPECT_EQ(xp->vCurrExp, 5);
    EXPECT_EQ(xp->allEXP, 44);
}

TEST_F(ProgressionTest, EachSpinEarnsATenthOfTheTotalBetDoubledUnderTheBooster) {
    StartMachine();
    SetPays(0, {0, 0, 5, 20, 100});
    m->activePaylines = 9;
    m->SetLine();
    SpinOnto(Blank());
    EXPECT_EQ(FindInScene<Experience>()->allEXP, 45'000);
    m->timeCounter = 30;
    m->isInput = true;
    RunTo(engine.time() + 4);
    SpinOnto(Blank());
    EXPECT_EQ(FindInScene<Experience>()->allEXP, 45'000 + 90'000);
}

TEST(LevelSystemTest, GrowsByItsFactorOnlyWhenTheNextLevelIsReached) {
    LevelSystem l;
    l.IncreaseLevel();  // next 0 is not above 10: current becomes 0
    EXPECT_FLOAT_EQ(l.currentLevelExp(), 0);
    LevelSystem g;
    g.GetNextLevelExp();
    EXPECT_FLOAT_EQ(g.nextLevelExp(), 30);
    g.IncreaseLevel();
    EXPECT_FLOAT_EQ(g.currentLevelExp(), 10) << "30 is above 10: nothing";
}

}  // namespace
}  // namespace slots::testing
