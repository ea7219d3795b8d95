// The chest pick game on the bonus screen of "Game2", and the common close of feature screens.
#include <gtest/gtest.h>

#include "features/bonus_controller.h"
#include "features/wheel_controller.h"
#include "platform/format.h"
#include "tests/game/feature_fixture.h"
#include "screens/scene_find.h"

namespace slots::testing {
namespace {

constexpr float kEmpty = 0.1f;  // a pick draw below 0.25: empty chest
constexpr float kPrize = 0.5f;

class ChestTest : public FeatureTest {
protected:
    // The order matters: the controllers exist only after the machine has started, and the win and
    // balance are set up after the opening, so each test measures changes from an open, untouched
    // chest screen.
    void SetUp() override {
        StartMachine("Game2");
        chests = FindInScene<BonusController>();
        ASSERT_NE(chests, nullptr);
        ASSERT_NE(FindInScene<WheelController>(), nullptr);
        // The machine opens the bonus screen through the wheel controller.
        FindInScene<WheelController>()->OpenWheel();
        m->SetWin(777);  // so that the closing win display is seen to change
        before = m->money;
    }
    platform::GameObject* Chest(int n) { return Find("Chest" + std::to_string(n)); }
    // A chest's child 0 is its closed look and child 1 its opened look; within the opened look,
    // child 0 is the prize label and child 1 the empty marker.
    platform::GameObject* OpenLook(int n) { return Child(Chest(n), 1); }
    std::string PrizeText(int n) { return Child(OpenLook(n), 0)->GetComponent<platform::Text>()->text; }
    bool Clickable(int n) { return Chest(n)->GetComponent<platform::Button>()->Accepts(); }
    // Queues two draws in the order the pick uses them: the first decides that there is a prize,
    // the second places it between the line bet and the line bet times the lines. With 0.5 on the
    // default bet that is 50,000 + 0.5 x 400,000 = 250,000.
    void PickPrize(int n, float v) {
        engine.random.QueueValue(kPrize);
        engine.random.QueueValue(v);
        Click("Chest" + std::to_string(n));
    }
    // One draw is enough, as an empty chest needs no amount; a second would stay queued and
    // disturb the next pick.
    void PickEmpty(int n) {
        engine.random.QueueValue(kEmpty);
        Click("Chest" + std::to_string(n));
    }
    int Closes() const { return Triggers("Canvas/BonusScreen", "Hide"); }

    BonusController* chests = nullptr;
    double before = 0;
};

TEST_F(ChestTest, OpeningTheScreenPreparesEveryChest) {
    EXPECT_TRUE(Shown(Find("BonusScreen")));
    EXPECT_EQ(chests->game.picksLeft(), 6);
    EXPECT_EQ(chests->game.total(), 0);
    for (int n = 1; n <= 6; ++n) {
        EXPECT_TRUE(Shown(Child(Chest(n), 0))) << n;
        EXPECT_FALSE(SelfShown(OpenLook(n))) << n;
        EXPECT_TRUE(Clickable(n)) << n;
    }
}

TEST_F(ChestTest, AnEmptyFirstChestEndsWithAWinOfZeroAndNoCredit) {
    const double t0 = engine.time();
    PickEmpty(1);
    // An ended game is marked by -1, not 0; zero is what remains after six prizes.
    EXPECT_EQ(chests->game.picksLeft(), -1);
    EXPECT_EQ(m->money, before);
    EXPECT_TRUE(Shown(OpenLook(1)));
    EXPECT_FALSE(Shown(Child(Chest(1), 0)));
    EXPECT_TRUE(Shown(Child(OpenLook(1), 1))) << "the empty marker shows";
    EXPECT_FALSE(Shown(Child(OpenLook(1), 0))) << "the prize label is hidden";
    EXPECT_FALSE(Clickable(1));
    EXPECT_EQ(Plays("chest_empty"), 1);
    EXPECT_EQ(Plays("chest_prize"), 0);

    RunTo(t0 + 2.99);
    // The 777 from SetUp must survive until the close, which shows that the zero comes from the
    // closing display and not from the pick.
    EXPECT_EQ(Label(m->winLabel), "777");
    EXPECT_EQ(Closes(), 0);
    RunTo(t0 + 3.0);
    EXPECT_EQ(Label(m->winLabel), "0");
    EXPECT_EQ(m->lastWin, 0);
    EXPECT_EQ(Closes(), 1);
    EXPECT_EQ(Triggers("Canvas/MainGame", "Show"), 2) << "once at start, once at the close";
    EXPECT_EQ(m->money, before);
}

TEST_F(ChestTest, EveryChestWithAPrizeIsCreditedAtOnceAndTheTotalShowsAtTheLastPick) {
    // Line bet 50,000 on 9 lines: prizes from 50,000 to 450,000.
    const float draws[] = {0.0f, 1.0f, 0.5f, 0.25f, 0.75f, 0.0f};
    // The draw scales linearly over the range: 0.25 gives 50,000 + 0.25 x 400,000 = 150,000, and
    // the ends 0 and 1 give exactly 50,000 and 450,000. Together the six make 1,300,000.
    const double prizes[] = {50'000, 450'000, 250'000, 150'000, 350'000, 50'000};
    double credited = 0;
    for (int i = 0; i < 6; ++i) {
        PickPrize(i + 1, draws[i]);
        credited += prizes[i];
        EXPECT_EQ(m->money, before + credited) << "pick " << i + 1;
        EXPECT_EQ(PrizeText(i + 1), platform::FormatMoney(prizes[i])) << "grouped by thousands";
        EXPECT_TRUE(Shown(Child(OpenLook(i + 1), 0)));
        EXPECT_FALSE(Shown(Child(OpenLook(i + 1), 1)));
        EXPECT_EQ(chests->game.picksLeft(), 5 - i);
        if (i < 5) {
            EXPECT_EQ(Label(m->winLabel), "777") << "no total before the last pick";
        }
    }
    // Timing starts at the last pick, since the close comes three seconds after the pick that ends
    // the game.
    const double t0 = engine.time();
    EXPECT_EQ(chests->game.total(), 1'300'000);
    EXPECT_EQ(Label(m->winLabel), "1,300,000");
    EXPECT_EQ(Plays("chest_prize"), 6);
    RunTo(t0 + 2.99);
    EXPECT_EQ(Closes(), 0);
    RunTo(t0 + 3.0);
    EXPECT_EQ(Closes(), 1);
    // Each prize was paid when its chest opened, so the win shown at the close must be display
    // only; crediting it would pay the 1,300,000 twice.
    EXPECT_EQ(m->money, before + 1'300'000) << "the closing display credits nothing more";
    EXPECT_EQ(Label(m->winLabel), "1,300,000");
}

TEST_F(ChestTest, PrizesAreWholeAndBetweenTheLineBetAndTheLineBetTimesTheLines) {
    // Real draws from a fixed seed replace the queued ones, so many amounts are covered and the
    // run still repeats exactly.
    engine.random.Seed(99);
    const struct {
        // Bet and line count vary separately. With one active line the two limits meet, so in the
        // case {10, 1} each prize must equal the line bet itself.
        int betIndex, activePaylines;
    } cases[] = {{0, 9}, {3, 5}, {10, 1}, {7, 9}, {1, 2}};
    for (auto c : cases) {
        m->betIndex = c.betIndex;
        m->activePaylines = c.activePaylines;
        const double low = static_cast<double>(PayData::betline[c.betIndex]);
        const double high = low * c.activePaylines;
        int prizes = 0;
        for (int pick = 0; pick < 150; ++pick) {
            // Picks left is 0 after six prizes and -1 after an empty chest, so this catches both
            // and prepares a new game. Without it the search below could run past chest 6.
            if (chests->game.picksLeft() <= 0) chests->UpdateData();
            // Takes the first chest still showing its closed look.
            int n = 1;
            while (!Shown(Child(Chest(n), 0))) ++n;
            const double money = m->money;
            Click("Chest" + std::to_string(n));
            if (!Shown(Child(OpenLook(n), 0))) continue;  // an empty chest
            ++prizes;
            // The label is grouped, and stod would stop at the first comma: "150,000" would be
            // read as 150.
            std::string digits = PrizeText(n);
            std::erase(digits, ',');
            const double prize = std::stod(digits);
            EXPECT_EQ(m->money - money, prize);
            EXPECT_EQ(prize, std::floor(prize));
            EXPECT_GE(prize, low) << c.betIndex << "/" << c.activePaylines;
            EXPECT_LE(prize, high) << c.betIndex << "/" << c.activePaylines;
        }
        // With a chance of three in four, 150 picks give about 112 prizes, so 60 leaves a wide
        // margin while still catching a loop that skipped nearly everything as empty.
        EXPECT_GT(prizes, 60) << "about three picks in four hold a prize";
    }
}

TEST_F(ChestTest, PicksAfterTheEndChangeNothing) {
    PickEmpty(1);
    // This draw would be worth 450,000 if the ended game still took picks, so the unchanged
    // balance is a real check.
    PickPrize(2, 1.0f);
    EXPECT_EQ(m->money, before);
    EXPECT_EQ(chests->game.picksLeft(), -1);
    EXPECT_TRUE(Shown(Child(Chest(2), 0))) << "the chest stays closed";
    EXPECT_FALSE(Shown(OpenLook(2)));
    EXPECT_EQ(Plays("chest_prize"), 0);
}

TEST_F(ChestTest, APrizeWithNoPickLeftEndsTheGameUncredited) {
    chests->game = rules::ChestGame(0);  // as before the first opening, or after the last chest
    // Calls the handler directly with an amount, bypassing the draws. The label still shows the
    // 5,000, but with no pick left the game neither pays it nor adds it to the total.
    chests->OnSelected(Chest(1), 5000);
    EXPECT_EQ(chests->game.picksLeft(), -1);
    EXPECT_EQ(m->money, before);
    EXPECT_EQ(PrizeText(1), "5,000");
    Advance(3.0);
    EXPECT_EQ(Label(m->winLabel), "0") << "the total of the game, nothing";
    EXPECT_EQ(Closes(), 1);
}

TEST_F(ChestTest, EveryOpeningStartsAFreshGameWithOneListenerPerChest) {
    PickPrize(1, 0.0f);
    PickEmpty(2);
    Advance(3.0);
    // Opening twice in a row would leave extra listeners on the buttons if each opening only added
    // its own. One click would then pick more than once, and the balance and the picks left would
    // show it.
    for (int i = 0; i < 2; ++i) FindInScene<WheelController>()->OpenWheel();
    EXPECT_EQ(chests->game.picksLeft(), 6);
    EXPECT_EQ(chests->game.total(), 0);
    EXPECT_TRUE(Clickable(1));
    EXPECT_TRUE(Shown(Child(Chest(2), 0)));
    const double money = m->money;
    PickPrize(1, 0.0f);
    // Both queued draws were used, so the click did reach the game.
    EXPECT_EQ(engine.random.QueuedValues(), 0u);
    EXPECT_EQ(m->money, money + 50'000) << "one pick per click, however often the screen opened";
    EXPECT_EQ(chests->game.picksLeft(), 5);
}

// ---- CloseBonus ------------------------------------------------------------------------------

TEST_F(FeatureTest, CloseBonusHidesTheScreenOfItsKindAndEndsTheRiskStateOnlyForWild) {
    StartMachine("Game");
    const struct {
        // The text on the screen column doubles as a switch: an empty one means no Hide trigger
        // can be looked up and the main game must not be shown again.
        SymbolKind kind;
        const char* screen;  // "" : no screen of that kind
        bool endsRisk;
    } cases[] = {{SymbolKind::Bonus, "Canvas/BonusScreen", false},
                 {SymbolKind::Wild, "Canvas/RiskScreen", true},
                 {SymbolKind::Scatter, "", false}};
    for (auto c : cases) {
        // Set anew for every case, because the Wild close clears both.
        m->inRisk = true;
        m->riskBackground->SetActive(true);
        // Trigger counts add up over the whole test, so each case compares with the count taken
        // just before its close.
        const int mainShows = Triggers("Canvas/MainGame", "Show");
        const int hides = c.screen[0] ? Triggers(c.screen, "Hide") : 0;
        m->CloseBonus(c.kind);
        if (c.screen[0]) {
            EXPECT_EQ(Triggers(c.screen, "Hide"), hides + 1) << c.screen;
            EXPECT_EQ(Triggers("Canvas/MainGame", "Show"), mainShows + 1) << c.screen;
        } else {
            EXPECT_EQ(Triggers("Canvas/MainGame", "Show"), mainShows) << "no screen, no switch";
        }
        EXPECT_EQ(m->inRisk, !c.endsRisk) << ToString(c.kind);
        EXPECT_EQ(m->riskBackground->activeSelf(), !c.endsRisk) << ToString(c.kind);
    }
}

TEST_F(FeatureTest, CloseBonusResumesAutoSpinningOneSecondLaterUnlessTheRiskGameStaysOpen) {
    StartMachine("Game");
    const struct {
        // The Wild close ends the risk state before the check for auto spinning, so it spins
        // although the case starts in risk. A Bonus close leaves the risk state alone, and the
        // third case stays still.
        SymbolKind kind;
        bool inRisk;
        bool spins;
    } cases[] = {{SymbolKind::Bonus, false, true}, {SymbolKind::Wild, true, true}, {SymbolKind::Bonus, true, false}};
    for (auto c : cases) {
        Advance(20);  // any spin of the previous case has ended
        m->isAuto = true;
        m->isInput = true;
        m->inRisk = c.inRisk;
        const int spins = m->totalSpin;
        m->forcedResult.assign(15, 0);  // an ordinary result: no bonus holds up the next case
        m->CloseBonus(c.kind);
        // The two steps straddle the one-second mark: nothing at 0.99 s, one spin by 1.01 s.
        Advance(0.99);
        EXPECT_EQ(m->totalSpin, spins) << ToString(c.kind);
        Advance(0.02);
        EXPECT_EQ(m->totalSpin, spins + (c.spins ? 1 : 0)) << ToString(c.kind) << " inRisk " << c.inRisk;
        // Switched off before the next case waits its 20 seconds, or the auto loop would go on
        // spinning through them.
        m->isAuto = false;
    }
}

}  // namespace
}  // namespace slots::testing
