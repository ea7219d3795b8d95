#pragma once
// Settling a spin on its final grid: the census of the special symbols, every active payline
// priced, the stake or the free spin it uses, the wins by source and the features it starts.
#include <vector>

#include "rules/bets.h"
#include "rules/paylines.h"
#include "rules/symbols.h"

namespace slots::rules {

// A big win is shown for a paid spin that won on a line at least this much, and more than its
// total bet.
inline constexpr double kBigWinFloor = 10'000'000;

// Special symbols among the 15 visible cells.
struct Census {
    int scatters = 0;
    int bonuses = 0;
    int others = 0;
    Cell lastOther;  // the last other symbol met, rows top to bottom, each row reel by reel
};

struct PaidLine {
    int payline = 0;
    int symbol = -1;
    int count = 0;  // symbols paid for
    int pay = 0;    // line bets won
    bool operator==(const PaidLine&) const = default;
};

// What the settlement needs besides the grid.
struct SettleContext {
    Bet bet;
    int freeSpinsLeft = 0;  // before this spin: one of them is used when there is any
    bool boosted = false;   // the boost expansion applied: the lines are priced boosted ...
    int boostSymbol = -1;   // ... on this symbol
};

struct Settlement {
    Census census;
    std::vector<PaidLine> lines;  // the paying lines, in payline order
    int lineBets = 0;             // the lines' pays added up, in line bets
    bool fiveWild = false;        // five wilds on an active payline: the jackpot

    // The stake: a paid spin takes its total bet; a free spin takes one of the free spins left.
    bool freeSpin = false;
    double stake = 0;
    int freeSpinsLeft = 0;      // after this spin, its award included
    bool seriesEnded = false;   // this spin used the last free spin

    // Wins by source, in credits.
    double lineWin = 0;
    double twoScatterAward = 0;  // exactly two scatters: twice the total bet
    // The win shown for the spin: the line win, and the two-scatter award on top.
    double shownWin() const { return lineWin + twoScatterAward; }

    // Features started.
    int freeSpinsAwarded = 0;  // three or more scatters
    bool bonusGame = false;    // three or more bonus symbols
    bool booster = false;      // an other symbol
    bool jackpot = false;      // five wilds on an active payline

    // The big-win display is owed: a spin that leaves no free spin, with a paying line, no five
    // wilds, and a shown win above the total bet and at least kBigWinFloor.
    bool bigWin = false;
};

// Counts the special symbols of the grid.
Census TakeCensus(const Grid& grid, const SymbolTable& table);

// Settles the spin on `grid` (after the boost expansion).
Settlement Settle(const Grid& grid, const SymbolTable& table, const SettleContext& context);
// The same into `out`, whose list of paying lines keeps its capacity (a settlement then
// allocates nothing).
void Settle(const Grid& grid, const SymbolTable& table, const SettleContext& context, Settlement& out);

}  // namespace slots::rules
