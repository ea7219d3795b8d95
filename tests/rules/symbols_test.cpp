// The symbol table, and the symbols a rolling reel shows.
#include <gtest/gtest.h>

#include <set>

#include "rules/symbols.h"
#include "scripted_random.h"
#include "table.h"

namespace slots::rules {
namespace {

// Checks how a SymbolTable finds symbols by kind and reads their pay lists, and which symbols
// DrawRollSymbol gives each reel. The lookups use a small table with odd entries, the draws a
// scripted random source.
TEST(Symbols, SpecialSymbolsAndTheSmallestPayingCountAreFoundByIndex) {
    using K = SymbolKind;
    const SymbolTable table({{K::Normal, {0, 0, 5, 20, 100}}, {K::Normal, {0, 2, 5, 20, 100}}, {K::Normal, {0, 0, 0, 0, 0}},
                             {K::Scatter, {}}, {K::Wild, {0, 0, 50}}, {K::Scatter, {}}});
    EXPECT_EQ(table.scatter(), 5) << "the last of a kind";
    EXPECT_EQ(table.wild(), 4);
    EXPECT_EQ(table.bonus(), -1) << "a kind the machine lacks";
    EXPECT_EQ(table.normals(), (std::vector<int>{0, 1, 2}));
    // A pay list is indexed by count minus one. Symbol 2 pays nothing and 99 and -1 are no
    // symbols, yet all three answer 3.
    struct Case {
        int symbol, smallest;
    } cases[] = {{0, 3}, {1, 2}, {2, 3}, {4, 3}, {99, 3}, {-1, 3}};
    for (const Case& c : cases) EXPECT_EQ(table.SmallestPayingCount(c.symbol), c.smallest) << c.symbol;
    EXPECT_EQ(table.Pay(4, 3), 50);
    EXPECT_EQ(table.Pay(4, 5), 0) << "beyond the pay list";
}

TEST(Symbols, TheOuterReelsNeverRollTheLastSymbol) {
    testing::ScriptedRandom random(3);
    std::set<int> outer, inner;
    for (int i = 0; i < 2000; ++i) {
        // Even turns draw for reels 0 and 4, the outer ones; the inner draws go round reels 1 to
        // 3.
        outer.insert(DrawRollSymbol(i % 2 == 0 ? 0 : 4, 10, random));
        inner.insert(DrawRollSymbol(1 + i % 3, 10, random));
    }
    EXPECT_EQ(outer.size(), 9u);
    EXPECT_EQ(*outer.rbegin(), 8);
    EXPECT_EQ(inner.size(), 10u);
}

}  // namespace
}  // namespace slots::rules
