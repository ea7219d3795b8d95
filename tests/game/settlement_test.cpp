// Settling a spin in the scene: the stake, wins, the features and the timing of the hand-back.
// (The pricing itself: tests/rules/line_pricing_test.cpp and settlement_test.cpp.)
#include <gtest/gtest.h>

#include "core/reel.h"
#include "tests/game/settlement_fixture.h"

namespace slots::testing {
namespace {

TEST_F(SettlementTest, BoostedSpinCountsTheBoostSymbolAndWildsAnywhereOnTheLine) {
    StartMachine();
    // The pay list is indexed by count minus one, so the 2 makes a pair of A pay and the 20 is the
    // price of the four found below.
    SetPays(A, {0, 2, 5, 20, 100});
    m->indexRandom = A;
    m->totalFreeSpins = 5;
    // A on reels 1, 3 and 5, a wild on reel 2's middle row: the expansion fills those reels.
    RunTo(SpinOnto(Rows({A, C, D, E, F}, {C, W, A, D, E}, {D, E, F, C, A})) + 6 * 0.25 + 1.0);
    EXPECT_TRUE(m->keepCheck);
    ASSERT_FALSE(m->bingoList.empty());
    // bingoList holds payline indexes and countList the symbol count at the same position. Index 0
    // is the middle line.
    EXPECT_EQ(m->bingoList.front(), 0);
    EXPECT_EQ(m->countList.front(), 4) << "A, W, A, -, A on the middle line";
    // Once reels 1, 3 and 5 are filled with A, a line meets three A whatever rows it takes. Lines
    // through the wild in the middle of reel 2 reach four.
    for (int n : m->countList) EXPECT_GE(n, 3);
    EXPECT_EQ(m->totalFreeSpins, 4) << "a free spin is used, no stake";
}

TEST_F(SettlementTest, StakeIsTakenAtTheEvaluationAndWinsAreCredited) {
    StartMachine();
    // Paylines 1 (top) and 2 (bottom): three A (5) and four A (20).
    const double eval = SpinOnto(Rows({A, A, A, D, E}, {E, F, D, C, A}, {A, A, A, A, F}));
    RunTo(eval - 0.01);
    // This check and the one at eval bracket the moment of settlement to 0.01 s, so a stake taken
    // at the press or at the landing would fail here.
    EXPECT_EQ(m->money, 6'000'000) << "nothing is taken while the reels turn";
    RunTo(eval);
    EXPECT_EQ(m->bingoList, (std::vector<int>{1, 2}));
    // The multipliers add up before the line bet applies: (5 + 20) x 50,000 = 1,250,000. The stake
    // is the bet on all nine lines, 9 x 50,000 = 450,000.
    EXPECT_EQ(m->lastWin, 1'250'000);
    EXPECT_EQ(Label(m->winLabel), "1,250,000");
    EXPECT_EQ(m->money, 6'000'000 - 450'000 + 1'250'000);
}

TEST_F(SettlementTest, TwoScattersPayTwiceTheTotalBetOnTopOfTheLineWin) {
    StartMachine();
    SetPays(D, {0, 0, 6, 0, 0});  // three D on the middle line: 6 x 50,000 = 300,000
    // The scatters stand on reels 1 and 4 of the top row, so they pay by their number and not as a
    // line. The second one lands before reel 5, which is held back. SpinOnto waits for the real
    // landing, so the returned time still fits.
    RunTo(SpinOnto(Rows({S, A, C, S, E}, {D, D, D, A, C}, {E, F, A, Bs, C})));
    // The scatter part is 2 x 450,000 = 900,000 and the line part 300,000. Both belong to lastWin,
    // so the label shows the sum.
    EXPECT_EQ(m->lastWin, 1'200'000);
    EXPECT_EQ(Label(m->winLabelShow), "1,200,000");
    EXPECT_EQ(m->money, 6'000'000 - 450'000 + 300'000 + 900'000);
}

TEST_F(SettlementTest, TheLastFreeSpinTakesNoStakeAndClosesThePanel) {
    StartMachine();
    m->totalFreeSpins = 1;
    // No symbol has the index -1, so nothing expands and the time returned by SpinOnto is the
    // evaluation itself.
    m->indexRandom = -1;
    const double eval = SpinOnto(Blank());
    RunTo(eval);
    EXPECT_EQ(m->money, 6'000'000);
    EXPECT_EQ(m->totalFreeSpins, 0);
    EXPECT_EQ(Label(m->freeSpinsLabel), "0");
    EXPECT_TRUE(m->showTotalWin);
    EXPECT_EQ(Triggers("Canvas/FreeSpins", "Close"), 2) << "once at start-up, once now";
}

TEST_F(SettlementTest, ASpinWithoutAWinHandsBackAtOnceAndAcceptsTheNextAfterOneSecond) {
    StartMachine();
    m->isAuto = true;
    const double eval = SpinOnto(Blank());
    RunTo(eval + 0.99);
    // Input stays shut during this second even though the spin has been handed back, so isInput
    // alone does not tell whether the settlement is over.
    EXPECT_FALSE(m->isInput);
    EXPECT_EQ(m->totalSpin, 1);
    RunTo(eval + 1.0);
    EXPECT_EQ(m->totalSpin, 2) << "hand-back at once, the auto loop spins 1 s later";
}

TEST_F(SettlementTest, ABigWinCountsUpAndTheAutoLoopWaitsForIt) {
    StartMachine();
    m->isAuto = true;
    // Four wild-less Seven on the middle line: 100 x 50,000 = 5,000,000; make it 12,000,000.
    SetPays(F, {0, 2, 25, 240, 500});
    const double eval = SpinOnto(Rows({A, Bs, C, D, E}, {F, F, F, F, A}, {E, A, A, Bs, C}));
    RunTo(eval);
    // The rest of the test depends on this amount, so it stops here if another payline adds to the
    // win.
    ASSERT_EQ(m->lastWin, 12'000'000);
    RunTo(eval + 0.99);
    EXPECT_EQ(Triggers("Canvas/BigWin", "Open"), 0);
    RunTo(eval + 1.0);
    EXPECT_EQ(Triggers("Canvas/BigWin", "Open"), 1);
    RunTo(eval + 2.0);
    // The display opens at 1 s and still reads 0 at 2 s. The check at 4 s finds the count
    // unfinished, and by 6 s it has reached the full win. The loop then leaves the total on screen
    // for two more seconds.
    EXPECT_EQ(Label(m->bigWinLabel), "0");
    RunTo(eval + 4.0);
    EXPECT_NE(Label(m->bigWinLabel), "12,000,000");
    RunTo(eval + 6.0);
    EXPECT_EQ(Label(m->bigWinLabel), "12,000,000");
    RunTo(eval + 7.99);
    EXPECT_EQ(m->totalSpin, 1);
    RunTo(eval + 8.0);
    EXPECT_EQ(m->totalSpin, 2) << "the next automatic spin at 8 s";
}

TEST_F(SettlementTest, FourBonusSymbolsMarkAtOneSecondAndOpenTheBonusAtThree) {
    StartMachine();
    m->isAuto = true;
    // Bonus symbols stand on reels 1 and 3 in the top row and on reels 2 and 4 in the bottom row,
    // so they count wherever they are and need no payline.
    const double eval = SpinOnto(Rows({Bn, A, Bn, D, E}, {C, D, E, F, A}, {E, Bn, A, Bn, C}));
    RunTo(eval + 0.99);
    EXPECT_FALSE(m->inBonus);
    RunTo(eval + 1.0);
    EXPECT_TRUE(m->inBonus);
    // A reel has seven cells and shows those at index 2 to 4, so items[2] is the top visible cell,
    // where reel 1 has its bonus symbol.
    EXPECT_TRUE(m->reels[0]->items[2]->choiceObject->activeSelf()) << "the bonus cells are marked";
    EXPECT_EQ(SoundsNamed("feature_bonus"), 1);
    // The clock gets a short step before the button is read, since the check is on the state after
    // an update and not on inBonus itself.
    engine.Advance(0.02);
    EXPECT_FALSE(Control("butSpin")->interactable);
    RunTo(eval + 3.0);
    // inBonus covers only the announcement from 1 s to 3 s. It is down again when the main game
    // hides.
    EXPECT_FALSE(m->inBonus);
    EXPECT_EQ(Triggers("Canvas/MainGame", "Hide"), 1);
    RunTo(eval + 20);
    EXPECT_EQ(m->totalSpin, 1) << "no automatic next spin: the feature's close resumes play";
}

TEST_F(SettlementTest, BonusSymbolsOnAMachineWithoutABonusScreenDoNotLockTheSpinButton) {
    StartMachine();
    auto& pages = m->payTable->settingBonus;
    // The pages go after StartMachine because the pay table belongs to the machine it creates. The
    // grid is the same as in the previous test, so the lacking page is the only difference in the
    // setup.
    std::erase_if(pages, [](const SettingBonus& b) { return b.kind == SymbolKind::Bonus; });
    m->isAuto = true;
    const double eval = SpinOnto(Rows({Bn, A, Bn, D, E}, {C, D, E, F, A}, {E, Bn, A, Bn, C}));
    RunTo(eval + 1.0);
    EXPECT_FALSE(m->inBonus) << "the announcement does not lock the spin button";
    RunTo(eval + 3.0);
    EXPECT_EQ(Triggers("Canvas/MainGame", "Hide"), 0);
    EXPECT_EQ(m->totalSpin, 2) << "play goes on: the hand-back resumed the auto loop";
}

TEST_F(SettlementTest, ThreeScattersGiveTenFreeSpinsAndDrawTheBoostSymbol) {
    StartMachine();
    const double eval = SpinOnto(Rows({S, A, C, S, E}, {C, D, E, F, S}, {E, F, A, Bs, C}));
    RunTo(eval);
    EXPECT_EQ(m->totalFreeSpins, 10);
    EXPECT_EQ(Label(m->freeSpinsLabel), "10");
    RunTo(eval + 10);
    std::vector<double> ticks;
    // The clock has already run to 10 s, so the time limit keeps this to the shuffle. Thirteen
    // ticks from 3.0 s to 6.0 s leave twelve gaps, on average 0.25 s long.
    for (auto& p : engine.sound.plays)
        if (p.name == "boost_tick" && p.t <= eval + 6.5) ticks.push_back(p.t - eval);
    ASSERT_EQ(ticks.size(), 13u);
    EXPECT_NEAR(ticks.front(), 3.0, 1e-9);
    EXPECT_NEAR(ticks.back(), 6.0, 1e-9);
    EXPECT_GE(m->indexRandom, 0);
    EXPECT_LT(m->indexRandom, 6) << "the boost symbol is a normal symbol";
    bool panelAt925 = false;
    // Other openings of the panel may be in the trigger log, so the loop looks for one at exactly
    // 9.25 s after the evaluation instead of counting them.
    for (auto& t : engine.triggers)
        panelAt925 |= t.object == "Canvas/FreeSpins" && t.trigger == "Open" && std::abs(t.t - eval - 9.25) < 1e-9;
    EXPECT_TRUE(panelAt925);
}

TEST_F(SettlementTest, ARetriggerWithFourLeftGivesThirteenWithoutAShuffle) {
    StartMachine();
    m->totalFreeSpins = 4;
    m->indexRandom = D;
    const double eval = SpinOnto(Rows({S, A, C, S, E}, {C, D, E, F, S}, {E, F, A, Bs, C}));
    // A first award starts to tick at 3 s, so 5 s is late enough to catch an unwanted shuffle and
    // early enough that no further free spin has been used.
    RunTo(eval + 5);  // the next free spin starts at 7 s
    // The running spin uses one and the three scatters add ten: 4 - 1 + 10 = 13.
    EXPECT_EQ(m->totalFreeSpins, 13);
    EXPECT_EQ(SoundsNamed("boost_tick"), 0);
    EXPECT_EQ(m->indexRandom, D) << "the series keeps its boost symbol";
}

TEST_F(SettlementTest, TheFreeSpinTotalCountsToTheSumOfTheSeries) {
    StartMachine();
    m->totalFreeSpins = 2;
    m->indexRandom = -1;
    RunTo(SpinOnto(Rows({A, A, A, D, E}, {C, D, E, F, A}, {E, F, A, Bs, C})) + 1.0);  // 250,000
    // Three A pay 5 x 50,000. With one free spin left the amount is kept in totalFeeWin and not
    // yet shown as a total.
    EXPECT_EQ(m->totalFeeWin, 250'000);
    m->indexRandom = -1;
    // SpinOnto sets isInput itself, so the second spin need not wait for the machine to open
    // input. It is the last of the series and adds three C, 10 x 50,000.
    const double eval = SpinOnto(Rows({A, Bs, C, D, E}, {C, C, C, F, A}, {E, F, A, Bs, C}));  // 500,000
    RunTo(eval + 6.0);
    EXPECT_EQ(Label(m->bigWinLabel), "750,000");
    // The sum is cleared once it is shown. A value left here would be added to the next series.
    EXPECT_EQ(m->totalFeeWin, 0);
    EXPECT_FALSE(m->showTotalWin);
}

TEST_F(SettlementTest, FiveWildsStartTheJackpotBurstCaptionAndReportButNoBigWin) {
    StartMachine();
    // With one payline only the middle row counts. Other lines that cross the row would use its
    // wilds too, and the win would no longer be exactly 1000 x 50,000.
    m->activePaylines = 1;
    m->SetLine();
    const double eval = SpinOnto(Rows({A, Bs, C, D, E}, {W, W, W, W, W}, {E, F, A, Bs, C}));
    RunTo(eval);
    ASSERT_EQ(m->lastWin, 1000 * 50'000.0);
    EXPECT_TRUE(m->fxImage->activeSelf()) << "the jackpot caption shows";
    int reports = 0;
    for (auto& r : engine.http.requests)
        if (r.url.find("jackpot.php") != std::string::npos)
            for (auto& f : r.fields) reports += f.name == "isJackpot" && f.value == "True";
    EXPECT_EQ(reports, 1);
    platform::Transform* burst = &m->effectWin[0]->transform;
    engine.Advance(0.02);
    EXPECT_EQ(burst->childCount(), 1) << "one coin at once";
    RunTo(eval + 1.0);
    // The first coin plus 1.0 / 0.04 = 25 more makes 26. The margin of one allows for a coin due
    // right at the limit.
    EXPECT_NEAR(burst->childCount(), 26, 1) << "then one every 0.04 s";
    // An ordinary big win opens its display 1 s after the evaluation, so ten seconds are ample to
    // show that none comes.
    RunTo(eval + 10);
    EXPECT_EQ(Triggers("Canvas/BigWin", "Open"), 0) << "a jackpot spin gets no big-win display";
}

TEST_F(SettlementTest, TheLedgerAccountsForEveryCreditOfAnAutoPlaySession) {
    // The seed is set before the machine starts, so draws made during start-up are repeatable as
    // well.
    engine.random.Seed(77);
    StartMachine();
    m->ToggleAuto();  // auto mode spins by itself, features included
    int wheels = 0;
    for (int minute = 0; minute < 30; ++minute) {
        engine.AdvanceByEvents(60);
        // The bonus wheel waits for the player's spin.
        if (auto* spin = engine.scene()->FindObject("spinBut"))
            if (auto* b = spin->GetComponent<platform::Button>(); b && b->Accepts()) wheels += b->Click();
    }
    // The sums below would also agree for a session that got stuck early, so this makes sure that
    // enough spins were played.
    ASSERT_GT(m->totalSpin, 100);
    EXPECT_EQ(m->money, m->ledger.start + m->ledger.Sum());
    double fromEntries = 0;
    for (auto& e : m->ledger.entries) fromEntries += e.delta;
    // This compares doubles exactly: the running totals must match the entries to the last unit,
    // with no rounding allowed for.
    EXPECT_EQ(fromEntries, m->ledger.Sum());
    const auto stake = static_cast<std::size_t>(MoneyCause::Stake);
    // Each stake entry must be the full 450,000, so a free spin may not add an entry. A spin on
    // fewer lines, which happens when the balance runs low, would break the product too.
    EXPECT_EQ(m->ledger.totals[stake], -450'000.0 * static_cast<double>(m->ledger.counts[stake]));
    EXPECT_EQ(m->ledger.totals[static_cast<std::size_t>(MoneyCause::Scene)], 0) << "the game itself names every cause";
}

TEST_F(SettlementTest, OneOtherSymbolStartsTheBoosterAndItsCountdown) {
    StartMachine();
    const double eval = SpinOnto(Rows({A, Bs, C, D, E}, {C, D, O, F, A}, {E, F, A, Bs, C}));
    RunTo(eval);
    EXPECT_EQ(m->timeCounter, 120);
    auto* screen = m->payTable->FeatureScreen(SymbolKind::Other);
    ASSERT_NE(screen, nullptr);
    ASSERT_GE(screen->transform.childCount(), 4) << "announcement, countdown, -, container";
    platform::Text* label = screen->transform.GetChild(1)->gameObject->GetComponentInChildren<platform::Text>(true);
    ASSERT_NE(label, nullptr);
    struct At {
        double t;
        const char* text;
    } checks[] = {{3, "BOOSTER TIME REMAINING: 1:58"}, {61, "BOOSTER TIME REMAINING: 1:00"},
                  {62, "BOOSTER TIME REMAINING: 0:59"}, {121, "BOOSTER TIME REMAINING: 0:00"}};
    // RunTo cannot go back, so the times must ascend. The remaining time is 121 - t seconds: 118
    // at 3 s, 60 at 61 s and 0 at 121 s.
    for (auto& c : checks) {
        RunTo(eval + c.t);
        EXPECT_EQ(label->text, c.text) << c.t;
    }
    // The countdown stays open for one second at 0:00 and closes at 122 s.
    EXPECT_EQ(Triggers("Canvas/BoosterScreen/" + screen->transform.GetChild(1)->gameObject->name, "Close"), 0);
    RunTo(eval + 122);
    EXPECT_EQ(Triggers("Canvas/BoosterScreen/" + screen->transform.GetChild(1)->gameObject->name, "Close"), 1);
}

}  // namespace
}  // namespace slots::testing
