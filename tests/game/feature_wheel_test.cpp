// The bonus wheel of "Game": labels, the aimed turn, the credit and the close. (The banded draw:
// tests/rules/bonus_wheel_test.cpp.)
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "features/bonus_controller.h"
#include "features/wheel_controller.h"
#include "tests/game/feature_fixture.h"
#include "screens/scene_find.h"

namespace slots::testing {
namespace {

class WheelTest : public FeatureTest {
protected:
    void SetUp() override {
        StartMachine("Game");
        wheel = FindInScene<WheelController>();
        ASSERT_NE(wheel, nullptr);
    }
    // A wheel of these rewards (named by their amounts).
    void UseRewards(const std::vector<int>& rewards) {
        wheel->wheelRewards.clear();
        for (int r : rewards) wheel->wheelRewards.push_back({std::to_string(r), r});
    }
    int Reward(int index) const { return wheel->wheelRewards[static_cast<std::size_t>(index)].Reward; }
    WheelController* wheel = nullptr;
};

TEST_F(WheelTest, LabelsNameEverySegmentInOrderAndOnlyRewardsAboveOneMillionAreYellow) {
    platform::GameObject* labels = Find("Labels");
    ASSERT_EQ(labels->transform.childCount(), static_cast<int>(wheel->wheelRewards.size()));
    ASSERT_EQ(wheel->wheelRewards.size(), 8u);
    for (int i = 0; i < labels->transform.childCount(); ++i) {
        auto* text = Child(Child(labels, i), 0)->GetComponent<platform::Text>();
        const WheelReward& w = wheel->wheelRewards[static_cast<std::size_t>(i)];
        EXPECT_EQ(text->text, w.Name);
        EXPECT_TRUE(SelfShown(Child(labels, i)));
        const bool yellow = text->color == platform::Color::Yellow();
        EXPECT_EQ(yellow, w.Reward > 1'000'000) << w.Name;
    }
    // The content's 1M segment is exactly 1,000,000 and keeps the template's colour.
    EXPECT_EQ(wheel->wheelRewards[4].Reward, 1'000'000);
}

TEST_F(WheelTest, TheTurnStopsOnTheDrawnSegmentAfterFourToSixTurnsWithinTenDegrees) {
    UseRewards({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});  // 30 degrees a segment
    // Forced draws: segment, band, jitter (0..1 over -10..10), turns, duration (0..1 over 3..5).
    const struct {
        int index;
        float jitter01;
        int turns;
        float time01;
        float target, seconds;
    } forced[] = {{5, 1.0f, 6, 0.5f, 10 - 150 + 2160, 4.0f},
                  {0, 0.0f, 4, 0.0f, -10 + 1440, 3.0f},
                  {11, 0.5f, 5, 1.0f, 0 - 330 + 1800, 5.0f}};
    for (auto f : forced) {
        engine.random.QueueInt(f.index);  // the segment and its band: outcome draws
        engine.random.QueueValue(0.01f);
        engine.presentation.QueueValue(f.jitter01);  // how it turns: presentation draws
        engine.presentation.QueueInt(f.turns);
        engine.presentation.QueueValue(f.time01);
        wheel->Wheel();
        EXPECT_EQ(wheel->lastIndex, f.index);
        EXPECT_FLOAT_EQ(wheel->lastTarget, f.target);
        EXPECT_FLOAT_EQ(wheel->lastDuration, f.seconds);
        Advance(f.seconds);
        EXPECT_NEAR(wheel->wheelObj->localEulerAngles.z, f.target, 1e-3);
        Advance(2.0 + (5.0 - f.seconds));  // the close
    }
    // Free draws: the stop is the segment's offset plus whole turns, 4 to 6, within 10 degrees.
    engine.SeedRandom(3);
    std::map<int, int> turns;
    for (int k = 0; k < 100; ++k) {
        if (k % 10 == 0) wheel->wheelObj->localEulerAngles.z = -37.0f * static_cast<float>(k);  // set by a scene
        wheel->Wheel();
        const float shifted = wheel->lastTarget + static_cast<float>(wheel->lastIndex * 30);
        const int whole = static_cast<int>(std::lround(shifted / 360.0f));
        ++turns[whole];
        EXPECT_LE(std::fabs(shifted - static_cast<float>(whole * 360)), 10.0f);
        EXPECT_GE(wheel->lastDuration, 3.0f);
        EXPECT_LE(wheel->lastDuration, 5.0f);
        const float from = wheel->wheelObj->localEulerAngles.z;
        Advance(wheel->lastDuration);
        EXPECT_NEAR(wheel->wheelObj->localEulerAngles.z, wheel->lastTarget, 1e-3);
        // Each turn starts within one turn of 0, so the wheel really turns more than twice.
        EXPECT_GE(from, 0.0f);
        EXPECT_LT(from, 360.0f);
        Advance(2.0 + (5.0 - wheel->lastDuration));
    }
    EXPECT_EQ(turns.size(), 3u);
    EXPECT_EQ(turns.begin()->first, 4);
    EXPECT_EQ(turns.rbegin()->first, 6);
}

TEST_F(WheelTest, TheRewardIsCreditedOnceWhenTheWheelStopsAndTheScreenClosesSevenSecondsAfterTheTurnStarted) {
    wheel->OpenWheel();
    EXPECT_TRUE(Shown(Find("BonusScreen")));
    EXPECT_TRUE(wheel->audioSource->isPlaying());
    const double before = m->money;
    // Segment 6 (5M) in the lowest band; 4 turns, no jitter, 4 s.
    engine.random.QueueInt(6);
    engine.random.QueueValue(0.0f);
    engine.presentation.QueueValue(0.5f);
    engine.presentation.QueueInt(4);
    engine.presentation.QueueValue(0.5f);
    Click("spinBut");
    const double t0 = engine.time();
    EXPECT_FALSE(Control("spinBut")->Accepts());
    EXPECT_FALSE(wheel->animator->enabled());
    EXPECT_TRUE(wheel->fxSource->isPlaying());
    wheel->Wheel();  // a second request during the turn
    EXPECT_EQ(engine.random.QueuedValues() + engine.presentation.QueuedValues(), 0u);
    EXPECT_EQ(engine.random.QueuedInts() + engine.presentation.QueuedInts(), 0u);

    RunTo(t0 + 3.99);
    EXPECT_EQ(m->money, before);
    RunTo(t0 + 4.0);
    EXPECT_EQ(m->money, before + 5'000'000);
    EXPECT_EQ(Label(m->winLabel), "5,000,000");
    EXPECT_FALSE(wheel->fxSource->isPlaying());
    EXPECT_EQ(Triggers("Canvas/BonusScreen", "Hide"), 0);

    // The longest turn takes 5 s: the close comes 2 s after that, whatever this turn took.
    RunTo(t0 + 6.99);
    EXPECT_EQ(Triggers("Canvas/BonusScreen", "Hide"), 0);
    RunTo(t0 + 7.0);
    EXPECT_EQ(Triggers("Canvas/BonusScreen", "Hide"), 1);
    EXPECT_TRUE(wheel->animator->enabled());
    EXPECT_TRUE(wheel->spinBut->interactable);
    EXPECT_EQ(m->money, before + 5'000'000) << "the close credits nothing more";

    // The music fades from 1 s after the close over 2 s, then stops at full volume again.
    RunTo(t0 + 8.0);
    EXPECT_FLOAT_EQ(wheel->audioSource->volume, 1.0f);
    RunTo(t0 + 9.0);
    EXPECT_GT(wheel->audioSource->volume, 0.0f);
    EXPECT_LT(wheel->audioSource->volume, 1.0f);
    EXPECT_TRUE(wheel->audioSource->isPlaying());
    RunTo(t0 + 10.0);
    EXPECT_FALSE(wheel->audioSource->isPlaying());
    EXPECT_FLOAT_EQ(wheel->audioSource->volume, 1.0f);
    EXPECT_FLOAT_EQ(wheel->volume, 1.0f);
    EXPECT_FALSE(Shown(Find("BonusScreen")));
}

TEST_F(FeatureTest, OnTheChestMachineTheWheelsOpeningShowsTheChestsAndStartsAGame) {
    StartMachine("Game2");
    ASSERT_NE(FindInScene<WheelController>(), nullptr);
    ASSERT_NE(FindInScene<BonusController>(), nullptr);
    EXPECT_TRUE(FindInScene<WheelController>()->wheelRewards.empty());
    FindInScene<BonusController>()->game.Open(0);  // a game that ended, before the opening
    FindInScene<WheelController>()->OpenWheel();
    EXPECT_EQ(Triggers("Canvas/BonusScreen", "Show"), 1);
    EXPECT_TRUE(Shown(Find("Chest1")));
    EXPECT_EQ(FindInScene<BonusController>()->game.picksLeft(), 6);
    FindInScene<WheelController>()->Wheel();  // no wheel here: nothing turns, nothing is paid
    Advance(10);
    EXPECT_EQ(m->money, 6'000'000);
}

}  // namespace
}  // namespace slots::testing
