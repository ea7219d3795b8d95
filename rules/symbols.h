#pragma once
// A machine's symbols as the rules see them: each symbol's kind and pays, found by its index.
// A symbol is its 0-based position in the machine's list; -1 names a kind the machine lacks
// and matches no cell.
#include <cstdint>
#include <vector>

#include "rules/random_source.h"

namespace slots::rules {

// What a symbol does beyond paying on a line. The numbers are the content's and the dumps'.
enum class SymbolKind : std::int32_t { Normal = 0, Scatter = 1, Wild = 2, Bonus = 3, Other = 4 };

// "Normal", "Scatter", "Wild", "Bonus" or "Other": the names the content files use.
const char* ToString(SymbolKind kind);

struct Symbol {
    SymbolKind kind = SymbolKind::Normal;
    // Entry n-1: line bets paid for n in a row on a payline; 0 or less does not pay.
    std::vector<int> pays;
};

class SymbolTable {
public:
    SymbolTable() = default;
    // The last symbol of each special kind is the one the rules use.
    explicit SymbolTable(std::vector<Symbol> symbols);

    int size() const { return static_cast<int>(symbols_.size()); }
    const Symbol& operator[](int symbol) const { return symbols_[static_cast<std::size_t>(symbol)]; }
    int scatter() const { return scatter_; }
    int wild() const { return wild_; }
    int bonus() const { return bonus_; }
    int other() const { return other_; }
    // Every normal symbol, in list order.
    const std::vector<int>& normals() const { return normals_; }

    // Line bets that `count` in a row of `symbol` pay (count 1 to 5); 0 beyond its pay list.
    int Pay(int symbol, int count) const;
    // The smallest count of `symbol` that pays on a payline; 3 when none does or the symbol is
    // not in the table.
    int SmallestPayingCount(int symbol) const;
    // A normal symbol drawn uniformly; -1, without a draw, when the table has none.
    int DrawNormal(RandomSource& random) const;

private:
    std::vector<Symbol> symbols_;
    std::vector<int> normals_;
    int scatter_ = -1, wild_ = -1, bonus_ = -1, other_ = -1;
};

// The symbol given to a cell that wraps round a rolling reel: uniform over the whole table,
// except that the last symbol of the list (the bonus symbol) never enters the first and the
// last reel while they roll.
int DrawRollSymbol(int reel, int symbolCount, RandomSource& random);

}  // namespace slots::rules
