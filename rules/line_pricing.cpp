/*
 * Reads a payline's five cells off the grid and looks up what they pay in the symbol table. Normal
 * pricing needs an unbroken run from the left, boosted pricing counts matches in any position, and
 * a line that earns nothing keeps the default LinePrice.
 */
#include "rules/line_pricing.h"

namespace slots::rules {

namespace {
std::array<int, kReels> LineCells(const Grid& grid, int payline) {
    std::array<int, kReels> cells{};
    const auto& rows = kPaylineRows[static_cast<std::size_t>(payline)];
    for (int r = 0; r < kReels; ++r)
        cells[static_cast<std::size_t>(r)] = grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(rows[static_cast<std::size_t>(r)])];
    return cells;
}
}  // namespace

LinePrice PriceLine(const Grid& grid, int payline, const SymbolTable& table) {
    LinePrice p;
    const auto cells = LineCells(grid, payline);
    const int wild = table.wild(), scatter = table.scatter();
    int symbol = wild;
    for (int c : cells)
        if (c != wild) {
            symbol = c;
            break;
        }
    int run = 0;
    for (int r = 1; r < kReels; ++r) {
        const int c = cells[static_cast<std::size_t>(r)];
        // Tested before the symbol match: on a line that starts with a scatter, symbol is the
        // scatter itself, and a second one would otherwise extend the run.
        if (c == scatter) break;
        if (c != symbol && c != wild) break;
        ++run;
    }
    p.fiveWild = wild >= 0;
    for (int c : cells) p.fiveWild = p.fiveWild && c == wild;
    // The run leaves out reel 1, hence run + 1: wild, A, A, wild, B gives symbol A, run 3 and a
    // count of 4.
    if (run >= 1 && symbol >= 0) {
        const int pay = table.Pay(symbol, run + 1);
        if (pay >= 1) {
            p.pay = pay;
            p.count = run + 1;
            p.symbol = symbol;
        }
    }
    return p;
}

LinePrice PriceBoostedLine(const Grid& grid, int payline, int boostSymbol, const SymbolTable& table) {
    LinePrice p;
    if (boostSymbol < 0) return p;
    const int wild = table.wild();
    int n = 0;
    for (int c : LineCells(grid, payline)) n += c == boostSymbol || c == wild;
    p.fiveWild = boostSymbol == wild && n == 5;
    if (n >= 2) {
        const int pay = table.Pay(boostSymbol, n);
        if (pay >= 1) {
            p.pay = pay;
            p.count = n;
            p.symbol = boostSymbol;
        }
    }
    return p;
}

}  // namespace slots::rules
