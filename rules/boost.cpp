/*
 * Plans the boost symbol's spread and applies it to a copy of the grid. The planner only reads the
 * grid and lists the cells to change; Expanded writes them, so a plan that does not apply returns
 * the grid unchanged.
 */
#include "rules/boost.h"

#include <algorithm>

namespace slots::rules {

BoostExpansion PlanBoostExpansion(const Grid& grid, int boostSymbol, const SymbolTable& table) {
    BoostExpansion e;
    PlanBoostExpansion(grid, boostSymbol, table, e);
    return e;
}

void PlanBoostExpansion(const Grid& grid, int boostSymbol, const SymbolTable& table, BoostExpansion& e) {
    // A reused expansion still holds the previous plan, and the early returns below rely on this
    // reset.
    e.reels.clear();
    e.painted.clear();
    e.applies = false;
    e.freeSpinAward = false;
    e.symbol = boostSymbol;
    if (boostSymbol == -1) return;
    for (int reel = 0; reel < kReels; ++reel) {
        const auto& cells = grid[static_cast<std::size_t>(reel)];
        if (std::find(cells.begin(), cells.end(), boostSymbol) != cells.end()) e.reels.push_back(reel);
    }
    // On this return the reels found stay listed, but nothing is painted and no award is set.
    if (static_cast<int>(e.reels.size()) < table.SmallestPayingCount(boostSymbol)) return;
    e.applies = true;
    int scatters = 0;
    for (const auto& cells : grid)
        for (int c : cells) scatters += c == table.scatter();
    e.freeSpinAward = scatters >= 3;
    for (int reel : e.reels)
        for (int row = 0; row < kRows; ++row)
            if (grid[static_cast<std::size_t>(reel)][static_cast<std::size_t>(row)] != boostSymbol)
                e.painted.push_back({reel, row});
}

Grid Expanded(Grid grid, const BoostExpansion& expansion) {
    for (const Cell& c : expansion.painted)
        grid[static_cast<std::size_t>(c.reel)][static_cast<std::size_t>(c.row)] = expansion.symbol;
    return grid;
}

}  // namespace slots::rules
