#pragma once
// The symbol table the rules' tests play on, laid out as the machines' are: normal symbols
// A to F, then the scatter, the wild, the other symbol, and the bonus symbol last.
#include <initializer_list>

#include "rules/paylines.h"
#include "rules/symbols.h"

namespace slots::rules::testing {

inline constexpr int A = 0, Bs = 1, C = 2, D = 3, E = 4, F = 5, S = 6, W = 7, O = 8, B = 9;

inline SymbolTable MachineTable() {
    using K = SymbolKind;
    return SymbolTable({
        {K::Normal, {0, 0, 5, 20, 100}},  // A: three or more pay
        {K::Normal, {0, 18, 23, 30, 45}},
        {K::Normal, {0, 20, 24, 33, 50}},
        {K::Normal, {0, 21, 26, 38, 53}},
        {K::Normal, {0, 22, 29, 39, 58}},
        {K::Normal, {0, 25, 32, 44, 73}},
        {K::Scatter, {0, 0, 0, 0, 0}},
        {K::Wild, {0, 0, 50, 250, 1000}},
        {K::Other, {0, 0, 0, 0, 0}},
        {K::Bonus, {0, 0, 0, 0, 0}},
    });
}

// A grid from its three rows, each given reel by reel.
inline Grid Rows(std::initializer_list<int> top, std::initializer_list<int> middle, std::initializer_list<int> bottom) {
    Grid g{};
    int row = 0;
    for (auto list : {top, middle, bottom}) {
        int reel = 0;
        for (int s : list) g[static_cast<std::size_t>(reel++)][static_cast<std::size_t>(row)] = s;
        ++row;
    }
    return g;
}

// A grid on which no payline pays and no special symbol shows.
inline Grid Blank() { return Rows({A, Bs, C, D, E}, {C, D, E, F, A}, {E, F, A, Bs, C}); }

}  // namespace slots::rules::testing
