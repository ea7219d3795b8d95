// The free-spin boost: the spread over whole reels.
#include <gtest/gtest.h>

#include "rules/boost.h"
#include "table.h"

namespace slots::rules {
namespace {

using namespace testing;

// Hand-made grids go through PlanBoostExpansion, whose plan is checked field by field, and
// Expanded then carries the plan out on a copy of the grid. A plan has to name the reels that show
// the symbol, decide whether they are enough for a pay, and list the cells to paint. Scatters are
// counted on the grid as it was before the spread.
TEST(Boost, TheSymbolFillsEveryReelShowingItWhenEnoughReelsDo) {
    const SymbolTable table = MachineTable();  // A pays from three
    struct Case {
        Grid grid;
        int boost;
        bool applies;
        // Filled in even when the boost does not apply: the second case still lists reel 0.
        std::vector<int> reels;
        bool award;
        // Cells are {reel, row} from 0, without those that show the symbol already. In the first
        // case A is on the top row of reel 0, so only rows 1 and 2 are painted there.
        std::vector<Cell> painted;
    } cases[] = {
        {Rows({A, C, D, E, F}, {C, W, A, D, E}, {D, E, F, C, A}), A, true, {0, 2, 4}, false,
         {{0, 1}, {0, 2}, {2, 0}, {2, 2}, {4, 0}, {4, 1}}},
        {Rows({A, C, D, E, F}, {C, W, C, D, E}, {D, E, F, C, D}), A, false, {0}, false, {}},  // one reel: too few
        {Rows({A, S, A, S, F}, {C, W, S, D, E}, {D, E, F, C, A}), A, true, {0, 2, 4}, true,
         {{0, 1}, {0, 2}, {2, 1}, {2, 2}, {4, 0}, {4, 1}}},
        {Rows({A, C, D, E, F}, {C, W, C, D, E}, {D, E, F, C, A}), A, false, {0, 4}, false, {}},  // two reels: too few
        {Rows({A, S, A, S, F}, {C, W, C, D, E}, {D, E, F, C, A}), A, true, {0, 2, 4}, false,
         {{0, 1}, {0, 2}, {2, 1}, {2, 2}, {4, 0}, {4, 1}}},  // two scatters award nothing
        {Blank(), -1, false, {}, false, {}},  // no boost symbol
    };
    for (const Case& c : cases) {
        const BoostExpansion e = PlanBoostExpansion(c.grid, c.boost, table);
        EXPECT_EQ(e.symbol, c.boost);
        EXPECT_EQ(e.applies, c.applies);
        EXPECT_EQ(e.reels, c.reels);
        EXPECT_EQ(e.freeSpinAward, c.award) << "three scatters before the spread award free spins";
        EXPECT_EQ(e.painted, c.painted);
        const Grid after = Expanded(c.grid, e);
        // Reels are listed in a plan that does not apply too, so an empty list stands in for them
        // here.
        for (int reel : c.applies ? c.reels : std::vector<int>{})
            for (int s : after[static_cast<std::size_t>(reel)]) EXPECT_EQ(s, c.boost);
    }
}

// Symbol 0 has its first pay above zero at three of a kind. On reels 0 and 2 it is one reel short;
// reel 4 makes the third.
TEST(Boost, ASymbolPayingOnlyFromThreeNeedsThreeReels) {
    using K = SymbolKind;
    const SymbolTable table({{K::Normal, {0, 0, 5, 10, 20}}, {K::Normal, {0, 2, 5, 10, 20}}, {K::Scatter, {}}});
    const Grid two = Rows({0, 1, 0, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1});
    EXPECT_FALSE(PlanBoostExpansion(two, 0, table).applies);
    const Grid three = Rows({0, 1, 0, 1, 0}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1});
    EXPECT_TRUE(PlanBoostExpansion(three, 0, table).applies);
}

}  // namespace
}  // namespace slots::rules
