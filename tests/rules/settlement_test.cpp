// Settling a spin: lines, the stake, wins by source and the features started.
#include <gtest/gtest.h>

#include "rules/settlement.h"
#include "table.h"

namespace slots::rules {
namespace {

using namespace testing;

// Checks Settle, which turns a stopped grid, a symbol table and a spin's context into one
// Settlement holding the stake, the paying lines, the wins and the features started. The context
// made here is a paid spin at step 0 with nine paylines unless told otherwise; tests about free
// spins set freeSpinsLeft on it before settling. Expected line wins are pay-list values multiplied
// by the line bet, which is 50,000 at step 0, so the figures can be worked out by hand.
SettleContext Paid(int step = 0, int paylines = 9) { return {Bet{step, paylines}, 0, false, -1}; }

TEST(Settlement, APaidSpinTakesItsStakeAndPaysEveryPayingLine) {
    const SymbolTable table = MachineTable();
    // Paylines 1 (top) and 2 (bottom): three A (5) and four A (20).
    const Settlement s = Settle(Rows({A, A, A, D, E}, {E, F, D, C, A}, {A, A, A, A, F}), table, Paid());
    // Each PaidLine reads payline index, symbol, run length, pay in line bets. The D on reel 3
    // ends the top run at three A, worth the third entry of A's pay list; the bottom run reaches
    // four.
    EXPECT_EQ(s.lines, (std::vector<PaidLine>{{1, A, 3, 5}, {2, A, 4, 20}}));
    EXPECT_EQ(s.lineBets, 25);
    EXPECT_FALSE(s.freeSpin);
    // Nine paylines at 50,000 each make the stake, and 5 + 20 = 25 line bets make 25 x 50,000 =
    // 1,250,000.
    EXPECT_EQ(s.stake, 450'000);
    EXPECT_EQ(s.lineWin, 1'250'000);
    EXPECT_EQ(s.shownWin(), 1'250'000);
    EXPECT_FALSE(s.bigWin);

    // Two paylines activate indices 0 and 1 only, so the four A on index 2 stop paying and the
    // stake drops to 2 x 50,000.
    const Settlement oneLine = Settle(Rows({A, A, A, D, E}, {E, F, D, C, A}, {A, A, A, A, F}), table, Paid(0, 2));
    EXPECT_EQ(oneLine.lines.size(), 1u) << "only active paylines count";
    EXPECT_EQ(oneLine.stake, 100'000);
}

TEST(Settlement, ScattersBonusAndOtherSymbolsStartTheirFeatures) {
    const SymbolTable table = MachineTable();
    struct Case {
        Grid grid;
        // This count includes the spin being settled: 4 before leaves 3, and ten awarded make 13.
        int freeSpinsBefore;
        int awarded, freeSpinsAfter;
        // Two scatters pay 900,000, twice the total bet of 450,000; with three the award is 0 and
        // free spins come instead.
        double twoScatterAward;
        // Three bonus symbols are needed, two start nothing, while one other symbol is enough for
        // the booster. A series ends when its last spin is settled, even if that spin awards ten
        // more.
        bool bonus, booster, seriesEnded;
    } cases[] = {
        {Rows({S, A, C, S, E}, {C, D, E, F, A}, {E, F, A, Bs, C}), 0, 0, 0, 900'000, false, false, false},
        {Rows({S, A, S, Bs, S}, {C, D, E, F, A}, {E, F, A, Bs, C}), 0, 10, 10, 0, false, false, false},
        {Rows({S, A, S, Bs, S}, {C, D, E, F, A}, {E, F, A, Bs, C}), 4, 10, 13, 0, false, false, false},
        {Rows({S, A, S, Bs, S}, {C, D, E, F, A}, {E, F, A, Bs, C}), 1, 10, 10, 0, false, false, true},
        {Rows({B, A, B, Bs, B}, {C, D, O, F, A}, {E, F, A, Bs, C}), 0, 0, 0, 0, true, true, false},
        {Rows({B, A, B, Bs, E}, {C, D, E, F, A}, {E, F, A, Bs, C}), 2, 0, 1, 0, false, false, false},
        {Blank(), 1, 0, 0, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SettleContext context = Paid();
        context.freeSpinsLeft = c.freeSpinsBefore;
        const Settlement s = Settle(c.grid, table, context);
        EXPECT_EQ(s.freeSpin, c.freeSpinsBefore > 0);
        EXPECT_EQ(s.stake, c.freeSpinsBefore > 0 ? 0 : 450'000);
        EXPECT_EQ(s.freeSpinsAwarded, c.awarded);
        EXPECT_EQ(s.freeSpinsLeft, c.freeSpinsAfter);
        EXPECT_EQ(s.twoScatterAward, c.twoScatterAward);
        EXPECT_EQ(s.bonusGame, c.bonus);
        EXPECT_EQ(s.booster, c.booster);
        EXPECT_EQ(s.seriesEnded, c.seriesEnded);
    }
    const Census census = TakeCensus(Rows({O, A, C, D, E}, {C, D, E, F, A}, {E, F, A, O, C}), table);
    EXPECT_EQ(census.others, 2);
    // The cell is given reel first, then row: the bottom of reel 3.
    EXPECT_EQ(census.lastOther, (Cell{3, 2})) << "row by row, reel by reel: the last one met";
}

TEST(Settlement, FiveWildsOnAnActivePaylineStartTheJackpotAndNoBigWin) {
    const SymbolTable table = MachineTable();
    const Grid wilds = Rows({A, Bs, C, D, E}, {W, W, W, W, W}, {E, F, A, Bs, C});
    Settlement s = Settle(wilds, table, Paid(7));
    EXPECT_TRUE(s.jackpot);
    // This has to stop the test, because front() on an empty vector is undefined.
    ASSERT_FALSE(s.lines.empty());
    EXPECT_EQ(s.lines.front(), (PaidLine{0, W, 5, 1000})) << "five wilds pay from the wild's own list";
    EXPECT_FALSE(s.bigWin) << "the jackpot takes the place of the big win";
    // Five wilds away from an active line: a top row of wilds with only the middle line active.
    s = Settle(Rows({W, W, W, W, W}, {A, Bs, C, D, E}, {E, F, A, Bs, C}), table, Paid(0, 1));
    EXPECT_FALSE(s.jackpot);
}

TEST(Settlement, ABigWinIsOwedForALargeWinOutsideFreeSpins) {
    using K = SymbolKind;
    // Symbol 0: three pay 192 line bets, four 240; 4 is the scatter.
    const SymbolTable table({{K::Normal, {0, 2, 192, 240, 500}}, {K::Normal, {0, 2, 5, 20, 100}}, {K::Normal, {0, 2, 5, 20, 100}},
                             {K::Normal, {0, 2, 5, 20, 100}}, {K::Scatter, {}}, {K::Wild, {}}});
    // Step 6 has a line bet of 5,000,000, so two of symbol 0 pay 2 x 5,000,000 = 10,000,000.
    const Grid two = Rows({1, 2, 3, 1, 2}, {0, 0, 1, 1, 1}, {2, 3, 1, 2, 3});
    const Grid three = Rows({1, 2, 3, 1, 2}, {0, 0, 0, 1, 1}, {2, 3, 1, 2, 3});
    // The scatters on reels 1 and 3 add 900,000 to 192 x 50,000 = 9,600,000. The sum of 10,500,000
    // is a big win, so the award counts towards it.
    const Grid threeAndTwoScatters = Rows({1, 4, 3, 4, 2}, {0, 0, 0, 1, 1}, {2, 3, 1, 2, 3});
    const Grid four = Rows({1, 2, 3, 1, 2}, {0, 0, 0, 0, 1}, {2, 3, 1, 2, 3});
    struct Case {
        const char* what;
        Grid grid;
        // A freeSpinsLeft of 1 means the spin being settled is the last of its series, where a big
        // win is possible again.
        int step, freeSpinsLeft;
        bool bigWin;
    } cases[] = {
        {"12,000,000 at a total bet of 450,000", four, 0, 0, true},
        {"9,600,000: below the floor", three, 0, 0, false},
        {"9,600,000 and a two-scatter award of 900,000", threeAndTwoScatters, 0, 0, true},
        {"10,000,000 but not above the total bet of 45,000,000", two, 6, 0, false},
        {"1,200,000,000 at a total bet of 45,000,000", four, 6, 0, true},
        {"a free spin's win counts to its series instead", four, 0, 3, false},
        {"the last free spin", four, 0, 1, true},
    };
    for (const Case& c : cases) {
        SettleContext context = Paid(c.step);
        context.freeSpinsLeft = c.freeSpinsLeft;
        EXPECT_EQ(Settle(c.grid, table, context).bigWin, c.bigWin) << c.what;
    }
}

}  // namespace
}  // namespace slots::rules
