/*
 * Indexes a machine's symbols by kind once, at construction, so that the rules can compare cells
 * with plain positions. Pay lookups treat a position outside the table as a symbol that pays
 * nothing. The draws use half-open ranges, so a list's size serves as its upper bound.
 */
#include "rules/symbols.h"

#include "rules/paylines.h"

namespace slots::rules {

const char* ToString(SymbolKind kind) {
    switch (kind) {
        case SymbolKind::Normal: return "Normal";
        case SymbolKind::Scatter: return "Scatter";
        case SymbolKind::Wild: return "Wild";
        case SymbolKind::Bonus: return "Bonus";
        case SymbolKind::Other: return "Other";
    }
    return "Normal";
}

SymbolTable::SymbolTable(std::vector<Symbol> symbols) : symbols_(std::move(symbols)) {
    // Positions are stored, not symbols: they must stay equal to the list's order, since grid
    // cells hold the same numbers.
    for (int i = 0; i < size(); ++i) {
        switch (symbols_[static_cast<std::size_t>(i)].kind) {
            case SymbolKind::Normal: normals_.push_back(i); break;
            case SymbolKind::Scatter: scatter_ = i; break;
            case SymbolKind::Wild: wild_ = i; break;
            case SymbolKind::Bonus: bonus_ = i; break;
            case SymbolKind::Other: other_ = i; break;
        }
    }
}

int SymbolTable::Pay(int symbol, int count) const {
    if (symbol < 0 || symbol >= size() || count < 1) return 0;
    const auto& pays = symbols_[static_cast<std::size_t>(symbol)].pays;
    // With pays {0, 0, 5}, a count of 3 reads entry 2 and gives 5; a count of 4 is past the list
    // and gives 0.
    return count - 1 < static_cast<int>(pays.size()) ? pays[static_cast<std::size_t>(count - 1)] : 0;
}

int SymbolTable::SmallestPayingCount(int symbol) const {
    if (symbol < 0 || symbol >= size()) return 3;
    const auto& pays = symbols_[static_cast<std::size_t>(symbol)].pays;
    for (std::size_t i = 0; i < pays.size(); ++i)
        if (pays[i] > 0) return static_cast<int>(i) + 1;
    return 3;
}

int SymbolTable::DrawNormal(RandomSource& random) const {
    if (normals_.empty()) return -1;
    return normals_[static_cast<std::size_t>(random.Range(0, static_cast<int>(normals_.size())))];
}

int DrawRollSymbol(int reel, int symbolCount, RandomSource& random) {
    const bool outerReel = reel == 0 || reel == kReels - 1;
    // With 10 symbols, the first and last reels draw 0 to 8 and the inner reels 0 to 9.
    return random.Range(0, outerReel ? symbolCount - 1 : symbolCount);
}

}  // namespace slots::rules
