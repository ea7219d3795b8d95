#pragma once
// Pricing one payline of the grid, in line bets. A normal spin pays a run of one symbol from
// the leftmost reel, the wild standing in; a boosted free spin pays how many of the line's five
// cells show the boost symbol or the wild, wherever they lie.
#include "rules/paylines.h"
#include "rules/symbols.h"

namespace slots::rules {

struct LinePrice {
    int pay = 0;     // line bets won; 0: the line does not pay
    int count = 0;   // symbols paid for (2 to 5); 0 when the line does not pay
    int symbol = -1; // the symbol paid for
    bool fiveWild = false;  // all five cells show the wild (paying or not)
    bool operator==(const LinePrice&) const = default;
};

// The line symbol is the first cell that is not the wild (the wild itself on five wilds); the
// run counts the cells from reel 2 on that show it or the wild, and a scatter ends it. One
// symbol alone never pays.
LinePrice PriceLine(const Grid& grid, int payline, const SymbolTable& table);

// The boost symbol and the wild count anywhere on the line; two or more may pay, from the
// boost symbol's pays. No boost symbol (-1): nothing pays.
LinePrice PriceBoostedLine(const Grid& grid, int payline, int boostSymbol, const SymbolTable& table);

}  // namespace slots::rules
