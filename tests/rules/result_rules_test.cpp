// The result rules on a grid of symbol indices.
#include <gtest/gtest.h>

#include <algorithm>

#include "rules/result_rules.h"
#include "scripted_random.h"
#include "table.h"

namespace slots::rules {
namespace {

using namespace testing;
using Kind = StopCue::Kind;

// Rolled grids are put through ResultRules one reel at a time, and the tests check the grid left
// behind, the cues returned and the random draws used. Allow builds the permissions, with every
// flag but the line wins off unless asked for, so that a test switches on just what it needs.
// StopReel changes the grid in place and has to be called from the first reel to the last, since
// its limits count what earlier reels kept. Replacement symbols come from the shared random
// source, either scripted or seeded.
Permissions Allow(bool lineWins, bool manyWilds = false, bool manyScatters = false, bool twoScatters = false,
                  bool manyBonuses = false, bool otherSymbol = false) {
    Permissions p;
    p.lineWins = lineWins;
    p.manyWilds = manyWilds;
    p.manyScatters = manyScatters;
    p.twoScatters = twoScatters;
    p.manyBonuses = manyBonuses;
    p.otherSymbol = otherSymbol;
    return p;
}

int Count(const Grid& g, int symbol) {
    int n = 0;
    for (const auto& reel : g) n += static_cast<int>(std::count(reel.begin(), reel.end(), symbol));
    return n;
}

// Holds what a test shares: the symbol table, the random source and the cues of the last StopAll.
// A test may assign another table first, because StopAll reads it anew at each call.
class ResultRulesTest : public ::testing::Test {
protected:
    // Stops every reel of `rolled` in order under `p`; returns the grid the rules leave.
    Grid StopAll(Grid rolled, Permissions p, int boost = -1) {
        // One object serves one spin: the scatters, wilds and bonus symbols it has let through
        // count towards the limits on later reels.
        ResultRules rules(table, p);
        for (int c = 0; c < kReels; ++c) cues[static_cast<std::size_t>(c)] = rules.StopReel(c, rolled, boost, random);
        return rolled;
    }
    SymbolTable table = MachineTable();
    ScriptedRandom random;
    std::array<std::vector<StopCue>, kReels> cues;
};

TEST_F(ResultRulesTest, AReelKeepsOneScatterAndItsWildInTheMiddle) {
    struct Case {
        std::array<int, 3> reel, want;
        std::vector<int> draws;  // the normal symbols drawn, by their position among the normals
    } cases[] = {
        {{S, C, S}, {S, C, D}, {3}},     // the reel's second scatter is replaced
        {{W, D, W}, {E, W, F}, {4, 5}},  // a wild at the top or the bottom goes to the middle
        {{W, W, A}, {Bs, W, A}, {1}},
        {{A, W, Bs}, {A, W, Bs}, {}},    // a wild in the middle stays
    };
    for (const Case& c : cases) {
        Grid g = Blank();
        g[1] = c.reel;
        // Line wins, many wilds and many scatters are all allowed, so only the rules within a
        // single reel can change the cells.
        ResultRules rules(table, Allow(true, true, true));
        rules.StopReel(0, g, -1, random);
        // Queued only after reel 0 has stopped, so the listed draws belong to reel 1 alone. A draw
        // is a position among the normal symbols: 3 gives D, as in the first case.
        random.Ints(c.draws);
        rules.StopReel(1, g, -1, random);
        EXPECT_EQ(g[1], c.want);
        EXPECT_TRUE(random.drained()) << "exactly the draws listed";
    }
}

TEST_F(ResultRulesTest, WithoutLineWinsNoWildOnReelsOneToThreeAndReelTwoSharesNothingWithReelOne) {
    // Replacements are drawn from the seeded generator, which runs on from round to round, so 200
    // rounds try many different ones on the same rolled grid.
    for (int round = 0; round < 200; ++round) {
        Grid g = Rows({A, A, W, D, D}, {W, Bs, W, W, E}, {Bs, W, C, D, F});
        // Many wilds are allowed here, so the limit on their number cannot be what clears the
        // first three reels.
        g = StopAll(g, Allow(false, true));
        for (int reel = 0; reel < 3; ++reel)
            for (int s : g[static_cast<std::size_t>(reel)]) EXPECT_NE(s, W) << "reel " << reel + 1;
        for (int s : g[1]) {
            EXPECT_LT(s, S) << "only normal symbols on reel 2";
            // Compared with reel 1 as the rules left it: its rolled wild has been replaced, and
            // the new symbol must not turn up on reel 2 either.
            EXPECT_EQ(std::count(g[0].begin(), g[0].end(), s), 0) << "reel 2 shares a symbol with reel 1";
        }
        EXPECT_EQ(g[3][1], W) << "reel 4 keeps its wild";
    }
}

TEST_F(ResultRulesTest, ReelTwoIsLeftAloneWithABoostSymbolOrTooFewNormalSymbols) {
    // Reels 1 and 2 show the same A, Bs and C, so without a boost symbol reel 2 would have to
    // change.
    const Grid rolled = Rows({A, A, W, D, D}, {Bs, Bs, Bs, W, E}, {C, C, C, D, F});
    EXPECT_EQ(StopAll(rolled, Allow(false), A)[1], rolled[1]) << "a boosted spin pays anywhere";

    using K = SymbolKind;
    // Only three normal symbols, and reel 1 below shows all of them (0, 1 and 2), which leaves
    // nothing to draw for reel 2.
    table = SymbolTable({{K::Normal, {0, 2}}, {K::Normal, {0, 2}}, {K::Normal, {0, 2}}, {K::Scatter, {}}, {K::Wild, {}}});
    Grid three = Rows({0, 0, 1, 1, 2}, {1, 1, 2, 2, 0}, {2, 2, 0, 0, 1});
    EXPECT_EQ(StopAll(three, Allow(false))[1], three[1]) << "nothing differs from reel 1: the reel stays";
}

TEST_F(ResultRulesTest, ScatterLimitsFollowTheFlagsAndEachLandedScatterIsCued) {
    struct Case {
        Permissions p;
        // Out of five rolled scatters, one on each reel: one stays by default, two with
        // twoScatters, all five with manyScatters.
        int kept;
    } cases[] = {
        {Allow(true), 1}, {Allow(true, false, false, true), 2}, {Allow(true, false, true), 5}};
    for (const Case& c : cases) {
        const Grid g = StopAll(Rows({A, A, A, A, A}, {S, S, S, S, S}, {C, C, C, C, C}), c.p);
        EXPECT_EQ(Count(g, S), c.kept);
        int landed = 0;
        for (int reel = 0; reel < kReels; ++reel)
            for (const StopCue& cue : cues[static_cast<std::size_t>(reel)])
                if (cue.kind == Kind::ScatterLanded) {
                    // Numbers start at 0 and follow the stopping order, so a scatter that was
                    // replaced leaves no gap.
                    EXPECT_EQ(cue.scatter, landed) << "the n-th landed scatter is numbered n";
                    EXPECT_EQ(g[static_cast<std::size_t>(reel)][1], S) << "cued where it landed";
                    ++landed;
                }
        EXPECT_EQ(landed, c.kept);
    }
}

TEST_F(ResultRulesTest, TheReelsAfterTheSecondScatterAreCuedToRollLonger) {
    StopAll(Rows({A, S, A, A, A}, {C, C, S, C, S}, {D, D, D, D, D}), Allow(true, false, true));
    // The order within a reel's list matters. Scatters fall on reels 2, 3 and 5: on reel 3 the
    // landing comes first and makes it two, while on reel 5 two were in already, so that cue
    // precedes the third landing.
    const std::vector<StopCue> none, second{{Kind::ScatterLanded, 1}, {Kind::TwoScattersIn, 0}},
        third{{Kind::TwoScattersIn, 0}, {Kind::ScatterLanded, 2}}, later{{Kind::TwoScattersIn, 0}};
    EXPECT_EQ(cues[0], none);
    EXPECT_EQ(cues[1], (std::vector<StopCue>{{Kind::ScatterLanded, 0}}));
    EXPECT_EQ(cues[2], second) << "the second scatter lands, then two are in";
    EXPECT_EQ(cues[3], later) << "every later stop is cued again";
    EXPECT_EQ(cues[4], third) << "two were in before the third landed";
}

TEST_F(ResultRulesTest, BonusAndOtherSymbolsNeedPermission) {
    const Grid rolled = Rows({B, B, B, B, B}, {O, O, O, O, O}, {C, C, C, C, C});
    Grid g = StopAll(rolled, Allow(true));
    EXPECT_EQ(Count(g, B), 2) << "at most two bonus symbols without permission";
    EXPECT_EQ(Count(g, O), 0) << "no other symbol without permission";
    // The last two flags are the bonus and other-symbol permissions; the bonus limit goes away,
    // but the other symbol is still held to one a spin.
    g = StopAll(rolled, Allow(true, false, false, false, true, true));
    EXPECT_EQ(Count(g, B), 5);
    EXPECT_EQ(Count(g, O), 1) << "one other symbol a spin with permission";
    EXPECT_EQ(g[0][1], O) << "the first one stays";
}

TEST_F(ResultRulesTest, MoreThanTwoWildsNeedPermission) {
    // The wilds are in the middle row and line wins are allowed, so neither the move to the middle
    // nor the ban on the first reels interferes with the count.
    const Grid rolled = Rows({A, Bs, C, D, E}, {W, W, W, W, W}, {C, D, E, F, A});
    EXPECT_EQ(Count(StopAll(rolled, Allow(true)), W), 2);
    EXPECT_EQ(Count(StopAll(rolled, Allow(true, true)), W), 5);
}

TEST_F(ResultRulesTest, WithoutANormalSymbolAReplacedCellKeepsItsSymbolAndNothingIsDrawn) {
    using K = SymbolKind;
    table = SymbolTable({{K::Scatter, {}}, {K::Wild, {}}});
    // Reel 1 calls for replacements twice over: it has a second scatter, and its wild is barred
    // without line wins. The table has no normal symbol to put there, so both stay.
    Grid g = Rows({0, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {0, 1, 1, 1, 1});  // reel 1: scatter, wild, scatter
    const Grid rolled = g;
    ResultRules rules(table, Allow(false));
    rules.StopReel(0, g, -1, random);
    EXPECT_EQ(g[0], rolled[0]);
    EXPECT_EQ(random.draws(), 0);
}

}  // namespace
}  // namespace slots::rules
