// Experience and levels.
#include <gtest/gtest.h>

#include "progression/experience.h"
#include "tests/game/settlement_fixture.h"

namespace slots::testing {
namespace {

class ProgressionTest : public SettlementTest {};

TEST_F(ProgressionTest, FreshPlayerIsLevelOneWithElevenToGo) {
    StartMachine();
    EXPECT_EQ(Label(m->LevelName), "1");
    EXPECT_EQ(Label(m->LevelProcess), "0/11");
    EXPECT_FLOAT_EQ(m->processLevel->fillAmount, 0);
}

TEST_F(ProgressionTest, ThresholdsFollowTheGeometricCurveInSinglePrecision) {
    StartMachine();
    Experience* xp = Experience::Instance;
    const std::int64_t want[] = {11, 13, 15, 17, 20, 23, 26, 30, 35, 40};
    for (int level = 1; level <= 10; ++level) EXPECT_EQ(xp->Threshold(level), want[level - 1]) << level;
    EXPECT_EQ(xp->Threshold(20), 163);
    EXPECT_EQ(xp->Threshold(30), 662);
    EXPECT_EQ(xp->Threshold(50), 10836);
    // Far up the curve the threshold saturates instead of wrapping round.
    EXPECT_EQ(xp->Threshold(400), INT64_MAX);
    EXPECT_GT(xp->Threshold(138), 2147483647LL) << "a threshold past the 32-bit range is kept";
}

TEST_F(ProgressionTest, OneLevelPerCallWithTheSurplusCarriedAndEverythingStored) {
    StartMachine();
    m->LevelUpdate(30);  // crosses 11 and 13: one level only
    EXPECT_EQ(Label(m->LevelName), "2");
    EXPECT_EQ(Label(m->LevelProcess), "19/13");
    m->LevelUpdate(0);  // the next call applies the next level
    EXPECT_EQ(Label(m->LevelName), "3");
    EXPECT_EQ(Label(m->LevelProcess), "6/15");
    m->LevelUpdate(9);  // exactly the threshold: level up, 0 left
    EXPECT_EQ(Label(m->LevelProcess), "0/17");
    EXPECT_EQ(store.GetInt("playerLevel"), 4);
    EXPECT_EQ(store.GetString("playerEXP"), "39");
    EXPECT_EQ(store.GetString("playerCurEXP"), "0");

    m->LevelUpdate(5);
    StartMachine();  // a restart restores all three exactly
    EXPECT_EQ(Label(m->LevelName), "4");
    EXPECT_EQ(Label(m->LevelProcess), "5/17");
    EXPECT_EQ(Experience::Instance->allEXP, 44);
}

TEST_F(ProgressionTest, EachSpinEarnsATenthOfTheTotalBetDoubledUnderTheBooster) {
    StartMachine();
    m->payTable->settingPays[0].tylePay = {0, 0, 5, 20, 100};
    m->lanes = 9;
    m->SetLine();
    SpinOnto(Blank());
    EXPECT_EQ(Experience::Instance->allEXP, 45'000);
    m->timeCounter = 30;
    m->isInput = true;
    RunTo(engine.time() + 4);
    SpinOnto(Blank());
    EXPECT_EQ(Experience::Instance->allEXP, 45'000 + 90'000);
}

TEST_F(ProgressionTest, SmallBetsTruncateBeforeDoubling) {
    // 45 credits of total bet: 4 experience, 8 under the booster (doubled after truncation).
    StartMachine();
    const auto spinWithTotal = [&](double total, float booster) {
        const std::int64_t before = Experience::Instance->allEXP;
        m->money = 1'000'000;
        m->timeCounter = booster;
        m->totalBet = total;  // below the ladder: set directly
        m->isInput = true;
        m->forcedResult.assign(15, 0);  // an ordinary result: no bonus holds up the next spin
        m->Spin();
        RunTo(engine.time() + 4);
        return Experience::Instance->allEXP - before;
    };
    EXPECT_EQ(spinWithTotal(45, 0), 4);
    EXPECT_EQ(spinWithTotal(45, 30), 8);
    EXPECT_EQ(spinWithTotal(5, 0), 0);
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
