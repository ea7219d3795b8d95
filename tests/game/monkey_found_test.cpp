// Faults the monkey soak found, each pinned down as the player meets it: features that opened
// over one another, spins started under a feature screen or over a running spin, and clicks on
// screens that were fading out after their close.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "features/poker_controller.h"
#include "features/wheel_controller.h"
#include "platform/http_fake.h"
#include "tests/game/feature_fixture.h"
#include "screens/scene_find.h"

namespace slots::testing {
namespace {

class MonkeyFoundTest : public FeatureTest {
protected:
    void SetUp() override { StartMachine("Game"); }

    // The next spin shows the bonus symbol on the middle row of the first three reels (the
    // bonus is announced 1 s after the settlement and its screen opens 2 s later).
    void ForceBonus() {
        m->forcedResult.assign(15, 0);
        for (int reel = 0; reel < 3; ++reel) m->forcedResult[static_cast<std::size_t>(reel * 3 + 1)] = m->bonusIndex;
    }
    // Runs until the spin has settled and its announcement is on (isInput back, inBonus on).
    void SpinToAnnouncement() {
        ForceBonus();
        Click("butSpin");
        for (int i = 0; i < 200 && !m->inBonus; ++i) Advance(0.05);
        ASSERT_TRUE(m->inBonus);
        ASSERT_TRUE(m->isInput);
    }
    // As a paid spin that won `w` and started nothing else leaves the machine: the risk button
    // takes a click.
    void OfferWin(double w) {
        m->SetWin(w);
        m->plainSettlement = true;
        engine.Advance(1.0 / 60);  // a frame: the button shows what it takes
    }
    platform::Animator* BonusScreen() const {
        return m->payTable->FeatureScreen(SymbolKind::Bonus)->GetComponent<platform::Animator>();
    }
    int CardOf(bool red) const {
        const auto& deck = FindInScene<PokerController>()->pokers;
        for (std::size_t i = 0; i < deck.size(); ++i) {
            const bool isRed = deck[i].suit == rules::Suit::Diamonds || deck[i].suit == rules::Suit::Hearts;
            if (isRed == red) return static_cast<int>(i);
        }
        ADD_FAILURE() << "no card of that colour";
        return 0;
    }
};

TEST_F(MonkeyFoundTest, TheRiskGameDoesNotOpenDuringASpinOrOverAnAnnouncedOrOpenBonus) {
    m->SetWin(1000);
    ForceBonus();
    Click("butSpin");
    Advance(2.7);  // settled, input not back yet
    ASSERT_FALSE(m->isInput);
    Click("butRisk");
    EXPECT_FALSE(m->inRisk) << "during the settlement";
    for (int i = 0; i < 200 && !m->inBonus; ++i) Advance(0.05);
    ASSERT_TRUE(m->inBonus);
    Click("butRisk");
    EXPECT_FALSE(m->inRisk) << "while the bonus is announced";
    while (m->inBonus) Advance(0.01);
    ASSERT_TRUE(Shown(Find("MainGame"))) << "the main screen is still fading out";
    Click("butRisk");
    EXPECT_FALSE(m->inRisk) << "over the open bonus screen";
}

TEST_F(MonkeyFoundTest, NoSpinStartsUnderTheBonusScreenFromTheFadingMainScreen) {
    SpinToAnnouncement();
    while (m->inBonus) Advance(0.01);
    const int spins = m->totalSpin;
    ASSERT_TRUE(Control("butSpin")->Accepts()) << "the main screen is still fading out";
    Click("butSpin");
    Advance(5);
    EXPECT_EQ(m->totalSpin, spins);
    EXPECT_EQ(BonusScreen()->lastTrigger(), "Show");
}

TEST_F(MonkeyFoundTest, HoldingSpinWhileTheRiskGameOpensTurnsNoAutoModeOn) {
    OfferWin(1000);
    ASSERT_TRUE(Control("butSpin")->PointerDown());
    Click("butRisk");  // a second finger
    ASSERT_TRUE(m->inRisk);
    const int spins = m->totalSpin;
    Advance(2.5);
    EXPECT_FALSE(m->isAuto);
    EXPECT_EQ(m->totalSpin, spins) << "no spin under the risk game";
    Control("butSpin")->PointerUp(true);
}

TEST_F(MonkeyFoundTest, AClickOnSpinJustAfterAFeatureClosesStartsOneSpinNotTwo) {
    // Free spins left, auto mode off: the wheel's close resumes the free spins 1 s later.
    m->totalFreeSpins = 5;
    FindInScene<WheelController>()->OpenWheel();
    Click("spinBut");
    for (int i = 0; i < 400 && BonusScreen()->lastTrigger() != "Hide"; ++i) Advance(0.05);
    ASSERT_EQ(BonusScreen()->lastTrigger(), "Hide");
    Advance(0.5);
    const int spins = m->totalSpin;
    m->forcedResult.assign(15, 0);
    Click("butSpin");
    ASSERT_EQ(m->totalSpin, spins + 1);
    Advance(0.6);  // the resume is due while that spin rolls
    EXPECT_EQ(m->totalSpin, spins + 1);
    Advance(2.5);  // the spin has settled
    EXPECT_EQ(m->totalFreeSpins, 4) << "one free spin used";
}

TEST_F(MonkeyFoundTest, ClosingTheRankingOverAnOpenBonusScreenKeepsTheMainScreenHidden) {
    ForceBonus();
    Click("butSpin");
    Click("butRank");  // the ranking covers the reels while they spin
    for (int i = 0; i < 300 && BonusScreen()->lastTrigger() != "Show"; ++i) Advance(0.05);
    ASSERT_EQ(BonusScreen()->lastTrigger(), "Show");
    Click("butCloseRank");
    Advance(0.5);
    EXPECT_FALSE(Shown(Find("MainGame")));
    EXPECT_FALSE(Control("butSpin")->Accepts());
}

TEST_F(MonkeyFoundTest, AJackpotThatLandsDuringTheRiskGameIsNotPutAtStake) {
    auto fake = std::make_unique<platform::FakeHttpTransport>();
    platform::FakeHttpTransport* http = fake.get();
    engine.http.SetTransport(std::move(fake));
    OfferWin(1000);
    Click("butRisk");
    ASSERT_TRUE(m->inRisk);
    m->SendJackpot(0, true);  // the five wilds' report, answered late
    ASSERT_FALSE(http->held.empty());
    http->Answer(http->held.size() - 1, {"5000"});
    Advance(0.2);
    const double afterJackpot = m->money;
    EXPECT_EQ(m->lastWin, 1000) << "the stake stays the win that was gambled";
    engine.random.QueueInt(CardOf(false));
    Click("BetRed");
    Advance(2.5);
    EXPECT_FALSE(m->inRisk);
    EXPECT_EQ(m->money, afterJackpot - 1000) << "a loss takes the stake back, not the jackpot";
}

TEST_F(MonkeyFoundTest, ABetOnTheRiskScreenWhileItFadesOutAfterCollectIsIgnored) {
    OfferWin(1000);
    Click("butRisk");
    Click("Collect");
    ASSERT_FALSE(m->inRisk);
    ASSERT_TRUE(Control("BetRed")->Accepts()) << "the screen is still fading out";
    const double before = m->money;
    engine.random.QueueInt(CardOf(false));
    Click("BetRed");
    EXPECT_EQ(FindInScene<PokerController>()->gamble.bets(), 0);
    Advance(3);
    EXPECT_EQ(m->money, before) << "no card was dealt to take the collected win back";
}

TEST_F(MonkeyFoundTest, TheWheelPaysOnceAnOpeningEvenWhenClickedWhileItFadesOut) {
    WheelController* wheel = FindInScene<WheelController>();
    wheel->OpenWheel();
    const double before = m->money;
    Click("spinBut");
    for (int i = 0; i < 400 && BonusScreen()->lastTrigger() != "Hide"; ++i) Advance(0.05);
    ASSERT_EQ(BonusScreen()->lastTrigger(), "Hide");
    const double paid = m->money - before;
    ASSERT_GT(paid, 0);
    ASSERT_TRUE(Control("spinBut")->Accepts()) << "the screen is still fading out";
    Click("spinBut");
    Advance(10);
    EXPECT_EQ(m->money - before, paid);
}

}  // namespace
}  // namespace slots::testing
