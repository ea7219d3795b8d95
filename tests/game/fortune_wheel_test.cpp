// The coin fortune wheel of the lobby: its own coin balance, the cost of a spin, the twelve
// stops, the prize of the segment under the pointer (found through contacts as the wheel
// turns), the peg ticks, the lamps, the lock of the spin button and storing the coins.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "features/fortune_wheel.h"
#include "features/fortune_wheel_config.h"
#include "features/wheel_part.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/ui.h"

using namespace platform;

namespace slots {
namespace {

// Drives the lobby's coin wheel from the button click to the stored balance. Open starts the
// lobby, sets the coins and prizes and shows the wheel; a test then queues a stop, clicks spin,
// advances the clock and compares angle, coins, ticks and lamps. The stop must be queued before
// the click that draws it. Opening again inside a test starts a new lobby and fetches `config` and
// `wheel` anew, while the store and the engine last for the whole test, so sound counts carry on
// from one opening to the next.
class FortuneWheelTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.log.echoLevel = -1;
        content::RegisterScenes();
    }
    // Starts the lobby with `coins` in the store (none: a fresh install) and opens the wheel.
    void Open(int coins = -1, std::vector<int> prizes = {}) {
        ASSERT_TRUE(engine.StartScene("Lobby"));  // a lobby left before keeps its coins: set them after
        if (coins >= 0) store.SetInt("COINS_COUNT", coins);
        else store.DeleteKey("COINS_COUNT");
        config = FortuneWheelConfig::Get();
        ASSERT_NE(config, nullptr);
        // The prizes must be in place before the click below opens the wheel, because the segments
        // are laid out from them: eight prizes give eight segments.
        if (!prizes.empty()) config->prizes = prizes;
        Click("butFortuneWheel");
        engine.Advance(0.5);
        wheel = FortuneWheel::Get();
        ASSERT_NE(wheel, nullptr);
        ASSERT_TRUE(wheel->gameObject()->activeInHierarchy());
    }
    bool Click(const std::string& name) {
        GameObject* o = engine.scene()->FindObject(name);
        return o && o->GetComponent<Button>()->Click();
    }
    // Spins to stop k and lets the turn and the count-up end.
    void SpinTo(int k) {
        engine.random.QueueInt(k);
        Click("butSpinWheel");
        // The extra 0.1 s carries the clock past the landing, when the prize is added to the
        // coins.
        engine.Advance(config->duration + 0.1);
    }
    // The angle is not reduced to one turn after a spin: stop 5 reads 1,230, not 150.
    float Angle() const { return wheel->wheelToRotate->localEulerAngles.z; }
    // Counts from position `from` in the list of plays, so a test can leave out the ticks of
    // earlier spins.
    int Ticks(std::size_t from = 0) const {
        int n = 0;
        for (std::size_t i = from; i < engine.sound.plays.size(); ++i) n += engine.sound.plays[i].name == "ting";
        return n;
    }
    std::string LampSprite(int i) const { return wheel->lightObjs.at(static_cast<std::size_t>(i))->spRend->sprite->path; }

    // Declared before the engine, which is built on it, so it is also destroyed after the engine.
    MemorySettingsStore store;
    Engine engine{store};
    FortuneWheelConfig* config = nullptr;
    FortuneWheel* wheel = nullptr;
};

TEST_F(FortuneWheelTest, AFreshInstallShowsThreeThousandCoinsAndTheSegmentsAreLaidOut) {
    Open();
    EXPECT_EQ(wheel->Coins(), 3000);
    EXPECT_EQ(wheel->coinsText->text, "3,000");
    EXPECT_EQ(wheel->anglePerReward, 30);
    ASSERT_EQ(wheel->wheelParts.size(), 12u);
    for (std::size_t i = 0; i < wheel->wheelParts.size(); ++i) {
        WheelPart* part = wheel->wheelParts[i];
        EXPECT_EQ(part->index, static_cast<int>(i));
        EXPECT_EQ(part->valueText->text, std::to_string(config->prizes[i]));
        EXPECT_EQ(part->valueText->transform()->parent(), part->transform()) << "each segment labels itself";
        EXPECT_FLOAT_EQ(part->transform()->localEulerAngles.z, -30.0f * static_cast<float>(i));
        ASSERT_EQ(part->pointCollider.size(), 1u);
    }
    // 24 lamps on 31 places of 11 degrees, places 7 to 13 left empty.
    ASSERT_EQ(wheel->lightObjs.size(), 24u);
    EXPECT_EQ(wheel->anglePerLight, 11);
    EXPECT_FLOAT_EQ(wheel->lightObjs[6]->transform()->localEulerAngles.z, -66);
    // Lamp 6 is the last before the gap, at 6 * 11 = 66 degrees. Lamp 7 skips to place 14, at 14 *
    // 11 = 154.
    EXPECT_FLOAT_EQ(wheel->lightObjs[7]->transform()->localEulerAngles.z, -154);
    EXPECT_EQ(wheel->audSource.size(), 5u);
}

TEST_F(FortuneWheelTest, EveryStopPaysThePrizeOfTheSegmentUnderThePointer) {
    for (int k = 0; k < 12; ++k) {
        // Opening afresh for each stop puts back the 3,000 coins and the wheel's zero angle, so
        // the numbers below do not depend on the stop before.
        Open();
        const std::size_t before = engine.sound.plays.size();
        engine.random.QueueInt(k);
        ASSERT_TRUE(Click("butSpinWheel"));
        // The cost of 300 is taken at the click, long before the prize is known to the player.
        EXPECT_EQ(wheel->Coins(), 2700) << k;
        EXPECT_EQ(wheel->coinsText->text, "2,700");
        EXPECT_TRUE(wheel->spinning);
        EXPECT_FALSE(wheel->spinButton->interactable);
        engine.Advance(2.5);
        EXPECT_FALSE(wheel->selectedText->text.empty()) << "the prize under the pointer shows while turning";
        engine.Advance(config->duration - 2.5 + 0.05);

        EXPECT_FALSE(wheel->spinning) << k;
        EXPECT_FLOAT_EQ(Angle(), 1080.0f + 30.0f * static_cast<float>(k)) << "three turns and k stops";
        EXPECT_EQ(std::fmod(Angle(), 30.0f), 0.0f);
        // Segment k is laid out at -30 * k degrees, so turning k stops forward beyond the full
        // turns brings it to the pointer.
        EXPECT_EQ(wheel->Coins(), 2700 + config->prizes[static_cast<std::size_t>(k)]) << "stop " << k;
        // The selection is cleared once it has been paid, so no reward is left over for the next
        // landing.
        EXPECT_EQ(wheel->SelectedReward(), 0);
        EXPECT_EQ(wheel->selectedText->text, "");
        EXPECT_TRUE(wheel->spinButton->interactable);
        // Pegs stand 30 degrees apart: three full turns pass 36 of them and each further stop
        // passes one more, so stop 5 gives 41 ticks.
        EXPECT_EQ(Ticks(before), 36 + k) << "one tick for every peg that passed the pointer";
    }
}

TEST_F(FortuneWheelTest, TheNextSpinTurnsFullTurnsFromWhereTheLastOneStopped) {
    Open();
    SpinTo(5);
    const int after = wheel->Coins();
    const std::size_t before = engine.sound.plays.size();
    SpinTo(2);
    // The first spin ended at 1,230 degrees. Starting from that number would turn the wheel 90
    // degrees backwards to 1,140; starting from 150 gives the 990 forward that the ticks confirm.
    EXPECT_FLOAT_EQ(Angle(), 1080.0f + 60.0f) << "the turn starts from the reported angle, 150";
    EXPECT_EQ(Ticks(before), 33) << "990 degrees forward: 33 pegs pass the pointer";
    EXPECT_EQ(wheel->Coins(), after - 300 + config->prizes[2]);
}

TEST_F(FortuneWheelTest, WithEightPrizesTheLastFourStopsComeBackToTheFirstFourSegments) {
    const std::vector<int> eight = {10, 20, 30, 40, 50, 60, 70, 80};
    for (int k : {1, 9, 11}) {
        Open(-1, eight);
        ASSERT_EQ(wheel->wheelParts.size(), 8u);
        SpinTo(k);
        // Stops are now 45 degrees apart but twelve can still be drawn. Stop 9 turns 405 degrees
        // beyond the three turns, one more full turn and 45, and so pays segment 1: 2,700 + 20 =
        // 2,720.
        EXPECT_FLOAT_EQ(Angle(), 1080.0f + 45.0f * static_cast<float>(k));
        EXPECT_EQ(wheel->Coins(), 2700 + eight[static_cast<std::size_t>(k % 8)]) << k;
    }
}

TEST_F(FortuneWheelTest, TooFewCoinsAndTheSpinButtonDoesNothing) {
    // One coin short of the cost of 300, the nearest balance that must be refused.
    Open(299);
    Click("butSpinWheel");
    engine.Advance(6);
    EXPECT_EQ(wheel->Coins(), 299);
    EXPECT_FALSE(wheel->spinning);
    EXPECT_EQ(Angle(), 0);
    EXPECT_TRUE(wheel->spinButton->interactable);
}

TEST_F(FortuneWheelTest, AfterASpinStartedBelowSixHundredTheButtonStaysLocked) {
    struct Case {
        int coins;
        int stop;
        bool unlocked;
    };
    // The lock depends on what is left after paying the cost, not on the balance after the prize.
    // 599 leaves 299, too little for another spin, and the button stays locked even though the
    // prize has been added; 600 leaves exactly 300 and unlocks.
    for (const Case c : {Case{599, 11, false}, Case{599, 0, false}, Case{600, 0, true}}) {
        Open(c.coins);
        SpinTo(c.stop);
        EXPECT_EQ(wheel->Coins(), c.coins - 300 + config->prizes[static_cast<std::size_t>(c.stop)]);
        EXPECT_EQ(wheel->spinButton->interactable, c.unlocked) << c.coins << " coins, stop " << c.stop;
    }
}

TEST_F(FortuneWheelTest, TheLabelCountsUpAndEndsOnTheStoredBalance) {
    Open();
    SpinTo(7);
    const int coins = wheel->Coins();
    engine.Advance(0.7);
    // The coins already hold the prize while the label is still on its way up; 0.8 s later the
    // label has to match.
    EXPECT_NE(wheel->coinsText->text, FormatMoney(coins));
    engine.Advance(0.8);
    EXPECT_FALSE(store.HasKey("COINS_COUNT")) << "written only when the game pauses";
    // Pausing is what writes the balance here; the spin alone left the store without the key.
    engine.SetApplicationPause(true);
    EXPECT_EQ(store.GetInt("COINS_COUNT", 0), coins);
    EXPECT_EQ(wheel->coinsText->text, FormatMoney(static_cast<double>(store.GetInt("COINS_COUNT", 0))));
}

TEST_F(FortuneWheelTest, LeavingTheLobbyKeepsTheCoins) {
    Open();
    SpinTo(3);
    const int coins = wheel->Coins();
    Click("LoadGame3");
    // Gives the scene change time to happen. Leaving the lobby must store the coins by itself,
    // since this test never pauses the game.
    engine.Advance(0.1);
    ASSERT_EQ(engine.scene()->name(), "Game");
    EXPECT_EQ(store.GetInt("COINS_COUNT", 0), coins);
}

TEST_F(FortuneWheelTest, TheWheelClosesOnlyAtRestAndAHiddenTurnLandsWhenShownAgain) {
    Open();
    engine.random.QueueInt(4);
    Click("butSpinWheel");
    engine.Advance(1);
    Click("butCloseWheel");
    engine.Advance(0.5);
    EXPECT_TRUE(wheel->gameObject()->activeInHierarchy()) << "no closing while the wheel turns";

    GameObject* screen = engine.scene()->FindObject("FortuneWheelScreen");
    // Hides the screen directly, which the close button refused to do, to stop the wheel's updates
    // in the middle of a turn.
    screen->SetActive(false);
    engine.Advance(6);
    screen->SetActive(true);
    // Checked with no time advanced after showing the screen: the overdue turn must land, pay and
    // unlock the button at once.
    EXPECT_FALSE(wheel->spinning);
    EXPECT_EQ(wheel->Coins(), 2700 + config->prizes[4]);
    EXPECT_TRUE(wheel->spinButton->interactable);
}

TEST_F(FortuneWheelTest, TheLampsBlinkWhileIdleAndChaseWhileTurning) {
    Open();
    engine.Advance(0.2);  // a blink step lands every 0.2 s
    const std::string a = LampSprite(0), b = LampSprite(1);
    EXPECT_NE(a, b) << "neighbours blink in turn";
    EXPECT_EQ(LampSprite(2), a);

    engine.random.QueueInt(0);
    Click("butSpinWheel");
    engine.Advance(0.06);
    std::vector<int> lit;
    for (int i = 0; i < 24; ++i)
        if (LampSprite(i) == "Lamps/On") lit.push_back(i);
    // The chasers start ten lamps apart, at 0, 10 and 20, and each lights its own lamp and the
    // next one.
    EXPECT_EQ(lit, (std::vector<int>{0, 1, 10, 11, 20, 21})) << "three chasers, two lamps each";
}

TEST_F(FortuneWheelTest, MoreThanFiveTicksAtOnceAreDropped) {
    Open();
    const std::size_t before = engine.sound.plays.size();
    // All seven calls fall at the same moment. The wheel has five audio sources, so five clips
    // play and the last two find none free.
    for (int i = 0; i < 7; ++i) wheel->PlayHitClip();
    EXPECT_EQ(Ticks(before), 5);
    engine.Advance(0.2);  // the clips have ended
    wheel->PlayHitClip();
    EXPECT_EQ(Ticks(before), 6);
}

}  // namespace
}  // namespace slots
