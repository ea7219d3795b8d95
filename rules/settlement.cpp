/*
 * Turns a final grid into a Settlement value; no wallet or session is touched here. The special
 * symbols are counted over the whole grid, while line wins come only from the active paylines. The
 * free-spin count is then reduced before an award is added, and the big-win test comes last
 * because it reads the results of both steps.
 */
#include "rules/settlement.h"

#include "rules/boost.h"
#include "rules/line_pricing.h"

namespace slots::rules {

Census TakeCensus(const Grid& grid, const SymbolTable& table) {
    Census c;
    for (int row = 0; row < kRows; ++row)
        for (int reel = 0; reel < kReels; ++reel) {
            const int k = grid[static_cast<std::size_t>(reel)][static_cast<std::size_t>(row)];
            if (k == table.scatter()) ++c.scatters;
            if (k == table.bonus()) ++c.bonuses;
            if (k == table.other()) {
                ++c.others;
                c.lastOther = {reel, row};
            }
        }
    return c;
}

Settlement Settle(const Grid& grid, const SymbolTable& table, const SettleContext& context) {
    Settlement s;
    Settle(grid, table, context, s);
    return s;
}

void Settle(const Grid& grid, const SymbolTable& table, const SettleContext& context, Settlement& s) {
    // Assigning a fresh Settlement would drop the list's storage, so the list is moved out,
    // emptied and put back around the reset.
    auto lines = std::move(s.lines);
    lines.clear();
    s = {};
    s.lines = std::move(lines);
    s.census = TakeCensus(grid, table);
    for (int k = 0; k < context.bet.paylines && k < kPaylines; ++k) {
        const LinePrice p = context.boosted ? PriceBoostedLine(grid, k, context.boostSymbol, table)
                                            : PriceLine(grid, k, table);
        // Read before the skip below, so five wilds count even on a line priced with a count of 0.
        s.fiveWild = s.fiveWild || p.fiveWild;
        if (p.count == 0) continue;
        s.lines.push_back({k, p.symbol, p.count, p.pay});
        s.lineBets += p.pay;
    }

    s.freeSpin = context.freeSpinsLeft >= 1;
    s.freeSpinsLeft = context.freeSpinsLeft;
    // With 1 free spin left and three scatters, seriesEnded is set here at 0 left and stays set
    // after the award raises the count again.
    if (s.freeSpin) {
        s.freeSpinsLeft -= 1;
        s.seriesEnded = s.freeSpinsLeft < 1;
    } else {
        s.stake = context.bet.totalBet();
    }
    s.lineWin = s.lineBets * context.bet.lineBet();

    if (s.census.scatters >= 3) {
        // An award adds to free spins still left; the spin just played was already taken off.
        s.freeSpinsAwarded = kFreeSpinsAward;
        s.freeSpinsLeft += kFreeSpinsAward;
    } else if (s.census.scatters == 2) {
        s.twoScatterAward = 2 * context.bet.totalBet();
    }
    s.bonusGame = s.census.bonuses >= 3;
    s.booster = s.census.others >= 1;
    s.jackpot = s.fiveWild;

    const double shown = s.shownWin();
    // Free spins left include this spin's award, so a paid spin that wins free spins shows no big
    // win.
    s.bigWin = s.freeSpinsLeft < 1 && !s.fiveWild && !s.lines.empty() && shown > context.bet.totalBet() &&
               shown >= kBigWinFloor;
}

}  // namespace slots::rules
