// The reel grid and the spin cycle: construction, roll steps, the stop schedule, the spin
// button, affordability, the spin count and the boost-symbol expansion.
#include <gtest/gtest.h>

#include <set>

#include "core/reel.h"
#include "tests/game/machine_fixture.h"

namespace slots::testing {
namespace {

constexpr int S = 6;

// Runs on the machine's own pay table, not the fixed one of SettlementTest. A test that relies on
// a price sets it with SetPays.
class SpinCycleTest : public MachineTest {
protected:
    // Each test gets a started machine. Those that need other stored values or a fresh state call
    // StartMachine again.
    void SetUp() override { StartMachine(); }

    // Times at which the stop sound played: one step (0.05 s) before each reel lands.
    std::vector<double> StopSoundTimes() const {
        std::vector<double> out;
        for (auto& p : engine.sound.plays)
            if (p.name == "reel_stop") out.push_back(p.t);
        return out;
    }
    // The visible symbols, reel by reel and top row first, which is also the order of
    // forcedResult, so the two compare directly. Cell r of reel k is at 3 * k + r. Of a reel's
    // seven cells, index 2 to 4 are visible.
    std::vector<int> Grid() const {
        std::vector<int> g;
        for (Reel* l : m->reels)
            for (int r = 0; r < 3; ++r) g.push_back(l->items[static_cast<std::size_t>(2 + r)]->GetSymbol());
        return g;
    }
};

TEST_F(SpinCycleTest, GridIsFiveNamedReelsOfSevenCellsWithHiddenAnticipation) {
    for (int k = 0; k < 5; ++k) {
        char base[16], line[16];
        // Object names count from 1 while idx counts from 0, so Base001 and Line001 belong to
        // reels[0].
        std::snprintf(base, sizeof base, "Base%03d", k + 1);
        std::snprintf(line, sizeof line, "Line%03d", k + 1);
        platform::Transform* b = m->transform()->Find(base);
        ASSERT_NE(b, nullptr) << base;
        platform::Transform* l = b->Find(line);
        ASSERT_NE(l, nullptr) << line;
        for (int i = 0; i < 7; ++i) {
            char tile[16];
            std::snprintf(tile, sizeof tile, "Tile%03d", i + 1);
            EXPECT_NE(l->Find(tile), nullptr) << line << "/" << tile;
        }
        EXPECT_EQ(m->reels[static_cast<std::size_t>(k)]->idx, k);
    }
    EXPECT_EQ(m->items.size(), 35u);
    ASSERT_EQ(m->anticipationEffects.size(), 5u);
    for (auto* fx : m->anticipationEffects) {
        EXPECT_FALSE(fx->activeSelf());
        // Slot s of a reel rests at s * cellSize.y, and the middle visible row is slot 3.
        EXPECT_FLOAT_EQ(fx->transform.localPosition.z, 3 * m->cellSize.y) << "at the middle row";
    }
}

TEST_F(SpinCycleTest, ARollStepMovesEveryCellUpOneSlotAndRefillsTheWrap) {
    Reel* reel = m->reels[1];
    // This has to be a copy, because RollCells reorders reel->items itself.
    auto before = reel->items;
    // The value must be queued before the roll, which draws the new symbol during the call.
    engine.presentation.QueueInt(9);  // the wrapping cell's new symbol (a presentation draw): the last one, allowed on reel 2
    reel->RollCells(true);
    for (int s = 0; s < 6; ++s) EXPECT_EQ(reel->items[static_cast<std::size_t>(s)], before[static_cast<std::size_t>(s + 1)]);
    // The cell that leaves at slot 0 is not replaced but reused at slot 6, with its idx updated
    // and a new symbol. The reel keeps the same seven cells.
    EXPECT_EQ(reel->items[6], before[0]);
    EXPECT_EQ(reel->items[6]->idx, 6);
    EXPECT_EQ(reel->items[6]->GetSymbol(), 9);
    // The order is right as soon as the call returns, but positions are read after 0.1 s, twice
    // the length of a step, so that the movement has ended.
    engine.Advance(0.1);
    for (int s = 0; s < 7; ++s)
        EXPECT_NEAR(reel->items[static_cast<std::size_t>(s)]->tf->localPosition.z, s * m->cellSize.y, 1e-5);
}

TEST_F(SpinCycleTest, ReelsOneAndFiveNeverRollInTheLastSymbol) {
    std::set<int> seenEdge, seenMiddle;
    for (int i = 0; i < 3000; ++i) {
        for (int r : {0, 4}) {
            m->reels[static_cast<std::size_t>(r)]->RollCells(true);
            // The refilled cell is at slot 6 after each step, so reading that slot collects every
            // symbol drawn.
            seenEdge.insert(m->reels[static_cast<std::size_t>(r)]->items[6]->GetSymbol());
        }
        m->reels[2]->RollCells(true);
        seenMiddle.insert(m->reels[2]->items[6]->GetSymbol());
    }
    EXPECT_EQ(seenEdge.count(9), 0u);
    // The edge reels must still show all the others, 0 to 8. With 6,000 draws between them, a
    // symbol missing by chance is practically impossible.
    EXPECT_EQ(seenEdge.size(), 9u);
    EXPECT_EQ(seenMiddle.count(9), 1u);
}

TEST_F(SpinCycleTest, ReelsLandLeftToRightOnScheduleWithTheForcedResult) {
    // Without a scatter no reel is held back, so the plain schedule applies: the first landing at
    // 0.35 s and one every 0.25 s after it, the last at 0.35 + 4 x 0.25 = 1.35 s.
    const std::vector<int> forced = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1, 2};
    m->forcedResult = forced;
    engine.random.QueueValue(0.5f);
    Click("butSpin");
    EXPECT_FALSE(m->isInput);
    EXPECT_EQ(m->money, 6'000'000) << "the stake is not taken at the press";
    engine.Advance(1.349);
    // One millisecond before the last landing the grid must still differ, which pins the landing
    // to 1.35 s from both sides.
    EXPECT_NE(Grid(), forced);
    engine.Advance(0.001);
    EXPECT_EQ(Grid(), forced);
    const std::vector<double> want = {0.30, 0.55, 0.80, 1.05, 1.30};
    ASSERT_EQ(StopSoundTimes().size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(StopSoundTimes()[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(m->forcedResult.empty()) << "a forced result applies to one spin only";
}

TEST_F(SpinCycleTest, TheSecondScatterOnReelTwoExtendsReelsThreeFourAndFive) {
    // Scatters on reels 1 and 2 before the rules, with up to two scatters allowed and line wins
    // allowed (so the reel-2 rule does not redraw reel 2).
    m->forcedRoll = {0, S, 1, 2, S, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2};
    engine.random.QueueValue(0.9f);  // generous table: wild, two scatters, other, win
    Click("butSpin");
    // The last reel lands at 1.35 + 4.20 = 5.55 s, so 8 s covers the whole schedule.
    engine.Advance(8);
    // Reel 3 once (+0.70 s), reel 4 twice (+1.05 s each), reel 5 three times (+1.40 s each).
    const std::vector<double> landing = {0.35, 0.60, 0.85 + 0.70, 1.10 + 2 * 1.05, 1.35 + 3 * 1.40};
    const auto stops = StopSoundTimes();
    ASSERT_EQ(stops.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(stops[static_cast<std::size_t>(i)] + 0.05, landing[static_cast<std::size_t>(i)], 1e-9) << "reel " << i + 1;
    // Cells 1 and 4 are the middle rows of reels 1 and 2. If the rules had replaced a scatter
    // there, the delays above would have another cause.
    EXPECT_EQ(Grid()[1], S);
    EXPECT_EQ(Grid()[4], S);
}

TEST_F(SpinCycleTest, SpinLowersBetThenLinesToTheBalanceOrDoesNothing) {
    // Nine lines at 50,000 cost 450,000, which is too much. 300,000 / 50,000 leaves six lines.
    m->SetMoney(300'000);
    Click("butSpin");
    EXPECT_EQ(m->activePaylines, 6);
    EXPECT_EQ(m->totalBet, 300'000);
    EXPECT_FALSE(m->isInput) << "the spin runs";

    // A new machine is needed because the first one is in the middle of a spin. The count is read
    // again afterwards, since it is kept in the store and may include that spin.
    StartMachine();
    // 30,000 does not cover even one line at 50,000, so the lines go down to 0 and the spin is
    // refused.
    m->SetMoney(30'000);
    const int spinsBefore = m->totalSpin;
    Click("butSpin");
    EXPECT_EQ(m->activePaylines, 0);
    EXPECT_EQ(Label(m->lineLabel), "0");
    EXPECT_EQ(Label(m->betLabel), "0");
    EXPECT_TRUE(m->isInput) << "nothing happens";
    EXPECT_EQ(m->totalSpin, spinsBefore);
}

TEST_F(SpinCycleTest, HoldingSpinTwoSecondsTurnsOnAutoAndSpinsOnce) {
    Control("butSpin")->PointerDown();
    engine.Advance(2.0);
    EXPECT_TRUE(m->isAuto);
    EXPECT_FALSE(m->butSpin->activeSelf());
    EXPECT_TRUE(m->butAutoSpin->activeSelf());
    // The hold itself starts the spin at 2.0 s, before the button is released.
    EXPECT_EQ(m->totalSpin, 1);
    Control("butSpin")->PointerUp();  // the release that ends the hold starts nothing more
    EXPECT_EQ(m->totalSpin, 1);
}

TEST_F(SpinCycleTest, ReleasingAt1Point9SecondsIsAPlainSpin) {
    Control("butSpin")->PointerDown();
    engine.Advance(1.9);
    Control("butSpin")->PointerUp();
    EXPECT_FALSE(m->isAuto);
    EXPECT_EQ(m->totalSpin, 1);
    // This takes the clock to 2.9 s after the press, past the point where a hold timer still
    // running would have switched to auto.
    engine.Advance(1.0);
    EXPECT_FALSE(m->isAuto) << "the hold timer was cancelled";
}

TEST_F(SpinCycleTest, AutoOffDuringFreeSpinsKeepsThePendingContinuation) {
    m->isAuto = true;
    m->totalFreeSpins = 3;
    // An empty action due in 5 s serves as the pending continuation. The clock does not move in
    // this test, so it can stop running only by being cancelled.
    m->autoSpinRoutine = m->DelayAction(5, [] {});
    m->ToggleAuto();
    EXPECT_FALSE(m->isAuto);
    EXPECT_TRUE(m->autoSpinRoutine.IsRunning()) << "free spins keep playing";
    EXPECT_TRUE(m->butSpin->activeSelf());

    // ToggleAuto flips the flag, so auto is turned on again first. The same routine is still
    // pending, and only the free spins differ from the first half.
    m->isAuto = true;
    m->totalFreeSpins = 0;
    m->ToggleAuto();
    EXPECT_FALSE(m->autoSpinRoutine.IsRunning()) << "outside free spins the loop ends";
}

TEST_F(SpinCycleTest, SpinCountIsStoredAndMinusOneStaysFrozen) {
    Click("butSpin");
    EXPECT_EQ(store.GetInt("totalSpin"), 1);

    // The stored value must be in place before StartMachine, which loads it. If -1 were counted up
    // like other values, three spins would end at 2.
    store.SetInt("totalSpin", -1);
    StartMachine();
    for (int i = 0; i < 3; ++i) {
        // Input is opened by hand so that each call spins, whether or not the previous one has
        // been handed back.
        m->isInput = true;
        m->Spin();
        engine.Advance(3);
    }
    EXPECT_EQ(m->totalSpin, -1);
    EXPECT_EQ(store.GetInt("totalSpin"), -1);
}

TEST_F(SpinCycleTest, BoostSymbolSpreadsOverItsReelsOneCellEveryQuarterSecond) {
    // Boost symbol 1 (pays from 3) on reels 1, 2 and 3; no scatters.
    SetPays(1, {0, 0, 5, 25, 125});
    m->indexRandom = 1;
    m->totalFreeSpins = 5;
    // The boost symbol is at the top of reel 1, in the middle of reel 2 and at the bottom of reel
    // 3, so the fill has to work from any row.
    m->forcedResult = {1, 0, 2, 3, 1, 4, 5, 5, 1, 0, 2, 3, 4, 5, 0};
    engine.random.QueueValue(0.95f);
    m->Spin();
    engine.Advance(1.35);  // last reel lands
    engine.sound.plays.clear();
    engine.Advance(1.0);   // the post-spin step waits 1 s, then fills
    std::vector<double> fills;
    // The first fill is due right at 2.35 s, so the sounds are read before the clock moves on.
    // Clearing them each time keeps a fill from being counted twice.
    for (int step = 0; step < 6; ++step) {
        for (auto& p : engine.sound.plays)
            if (p.name == "boost_expand") fills.push_back(p.t);
        engine.sound.plays.clear();
        engine.Advance(0.25);
    }
    ASSERT_EQ(fills.size(), 6u) << "two non-boost cells on each of reels 1 to 3";
    // The fills run from 2.35 s to 2.35 + 5 x 0.25 = 3.60 s, one after another across the reels
    // and not side by side.
    for (std::size_t i = 0; i < fills.size(); ++i) EXPECT_NEAR(fills[i], 2.35 + 0.25 * static_cast<double>(i), 1e-9);
    const auto g = Grid();
    for (int c = 0; c < 9; ++c) EXPECT_EQ(g[static_cast<std::size_t>(c)], 1) << "cell " << c;
    // Cell 9 is the top of reel 4, which has no boost symbol and must keep its forced 0.
    EXPECT_EQ(g[9], 0);
    EXPECT_TRUE(m->keepCheck);
}

}  // namespace
}  // namespace slots::testing
