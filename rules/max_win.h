#pragma once
// The largest win one spin can pay, from the symbol table: the best grid the result rules let
// the reels show, priced on every active payline, with the award for exactly two scatters. The
// jackpot's pool, the feature games' prizes and the risk game are not part of it.
#include "rules/paylines.h"
#include "rules/symbols.h"

namespace slots::rules {

struct MaxWin {
    double totalBets = 0;  // the win in total bets
    double lineBets = 0;   // the same in line bets, lines and award together
    Grid grid{};           // a grid that pays it
    // The bound it was checked against: every line at its best at once. Equal to lineBets
    // when the grid is the best there is.
    double bound = 0;
};

// The best grid at `lines` active paylines. The result rules show a wild only in the middle
// row and at most one scatter on a reel (rules/result_rules.h); lines are priced as a spin
// that is not boosted (a boosted one pays the boost symbol's pays, never more than these).
MaxWin FindMaxWin(const SymbolTable& table, int lines = kPaylines);

}  // namespace slots::rules
