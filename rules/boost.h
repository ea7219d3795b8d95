#pragma once
// The free-spin boost symbol: drawn from the normal symbols when free spins are won, it is
// spread over whole reels after each free spin's last reel, and the spin is then priced
// boosted (rules/line_pricing.h).
#include <vector>

#include "rules/paylines.h"
#include "rules/symbols.h"

namespace slots::rules {

// The boost symbol is shown shuffling: this many draws, 0.25 s apart; the last one stands.
inline constexpr int kBoostShuffleDraws = 13;
// Free spins added by one award.
inline constexpr int kFreeSpinsAward = 10;

// One draw of the boost symbol's shuffle: a normal symbol (-1 when the table has none).
inline int DrawBoostSymbol(const SymbolTable& table, RandomSource& random) { return table.DrawNormal(random); }

// The expansion of one spin, planned on its grid before anything is painted.
struct BoostExpansion {
    int symbol = -1;           // the boost symbol it spreads, -1: none
    bool applies = false;      // enough reels show it to pay: they fill and the spin is priced boosted
    std::vector<int> reels;    // every reel that shows it, left to right
    bool freeSpinAward = false;  // three or more scatters before the spread: free spins come first
    std::vector<Cell> painted;   // the cells that change to it, in painting order
};

// Plans the spread of `boostSymbol` (-1: no free-spin boost, nothing happens): it applies when
// at least as many reels show the symbol as the smallest count it pays for.
BoostExpansion PlanBoostExpansion(const Grid& grid, int boostSymbol, const SymbolTable& table);
// The same into `expansion`, whose lists keep their capacity (a plan then allocates nothing).
void PlanBoostExpansion(const Grid& grid, int boostSymbol, const SymbolTable& table, BoostExpansion& expansion);
// The grid after the spread.
Grid Expanded(Grid grid, const BoostExpansion& expansion);

}  // namespace slots::rules
