// Pricing paylines, normal and boosted.
#include <gtest/gtest.h>

#include "rules/line_pricing.h"
#include "table.h"

namespace slots::rules {
namespace {

using namespace testing;

SymbolTable PricingTable() {
    using K = SymbolKind;
    return SymbolTable({
        {K::Normal, {9, 2, 5, 20, 100}},  // A: a pay for one, which never pays
        {K::Normal, {0, 18, 23, 30, 45}},
        {K::Normal, {0, 20, 24, 33, 50}},
        {K::Normal, {0, 21, 26, 38, 53}},
        {K::Normal, {0, 22, 29, 39, 58}},
        {K::Normal, {0, 25, 32}},        // F: a short pay list
        {K::Scatter, {0, 0, 7, 0, 0}},
        {K::Wild, {0, 0, 50, 250, 1000}},
        {K::Other, {}},
        {K::Bonus, {}},
    });
}

TEST(LinePricing, PaylinesPayRunsFromTheLeftWithWildsStandingIn) {
    struct Case {
        std::array<int, 5> middle;
        LinePrice want;
    } cases[] = {
        {{A, A, A, Bs, A}, {5, 3, A, false}},     // the run stops at reel 4
        {{W, W, A, A, Bs}, {20, 4, A, false}},    // the line symbol is the first that is not the wild
        {{W, W, W, W, W}, {1000, 5, W, true}},    // five wilds pay from the wild's own list
        {{A, S, A, A, A}, {0, 0, -1, false}},     // a scatter ends the run
        {{W, S, A, A, A}, {0, 0, -1, false}},     // line symbol the scatter, stopped at once
        {{S, W, W, Bs, Bs}, {7, 3, S, false}},    // paid from the scatter's own list
        {{S, W, Bs, Bs, Bs}, {0, 0, -1, false}},  // the scatter's pay for two is 0
        {{S, S, S, Bs, Bs}, {0, 0, -1, false}},   // a scatter ends even the scatter's own run
        {{A, Bs, Bs, Bs, Bs}, {0, 0, -1, false}}, // one symbol never pays, even with a pay for one
        {{F, F, F, F, F}, {0, 0, -1, false}},     // beyond the pay list nothing pays
        {{W, W, W, W, A}, {100, 5, A, false}},
    };
    const SymbolTable table = PricingTable();
    for (const Case& c : cases) {
        const Grid g = Rows({C, D, E, F, C}, {c.middle[0], c.middle[1], c.middle[2], c.middle[3], c.middle[4]},
                            {D, E, F, C, D});
        EXPECT_EQ(PriceLine(g, 0, table), c.want) << c.middle[0] << c.middle[1] << c.middle[2] << c.middle[3] << c.middle[4];
    }
}

TEST(LinePricing, EachPaylineReadsItsOwnRows) {
    const SymbolTable table = PricingTable();
    // Payline 3, the V from the top, through A on every reel; nothing else pays.
    const Grid g = Rows({A, C, D, E, A}, {Bs, A, C, A, D}, {E, D, A, C, E});
    for (int k = 0; k < kPaylines; ++k) EXPECT_EQ(PriceLine(g, k, table).count, k == 3 ? 5 : 0) << "payline " << k;
}

TEST(LinePricing, ABoostedLineCountsTheBoostSymbolAndWildsAnywhere) {
    const SymbolTable table = PricingTable();
    // A fills reels 1, 3 and 5; a wild sits on reel 2's middle row.
    const Grid g = Rows({A, C, A, D, A}, {A, W, A, E, A}, {A, D, A, C, A});
    EXPECT_EQ(PriceBoostedLine(g, 0, A, table), (LinePrice{20, 4, A, false})) << "A W A - A";
    for (int k = 1; k < kPaylines; ++k) EXPECT_GE(PriceBoostedLine(g, k, A, table).count, 3) << k;
    EXPECT_EQ(PriceBoostedLine(g, 0, -1, table), LinePrice{}) << "no boost symbol, nothing pays";
    EXPECT_EQ(PriceBoostedLine(Rows({C, C, C, C, C}, {C, A, C, C, C}, {C, C, C, C, C}), 0, A, table), LinePrice{})
        << "one alone pays nothing";
}

}  // namespace
}  // namespace slots::rules
