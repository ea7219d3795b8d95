#pragma once
// The fixed tables that every machine plays on, as the scene names them, and the symbol kinds.
#include <cstdint>

#include "rules/bets.h"
#include "rules/boost.h"
#include "rules/paylines.h"
#include "rules/symbols.h"

namespace slots {

// The kind of a symbol, stored as a 32-bit int: the rules' own (with its ToString).
using SymbolKind = rules::SymbolKind;

// The scene's names for the rules' fixed tables (rules/paylines.h, rules/bets.h, rules/boost.h):
// one table each, kept by the rules.
struct PayData {
    // Free spins added by one award.
    static constexpr int totalFreeSpins = rules::kFreeSpinsAward;
    // Seconds a winning cell keeps its choice frame; also the pause after a boosted award.
    static constexpr float timeShowChoice = 5.0f;

    // Paylines: line[k][r] is the row (0 top, 1 middle, 2 bottom) that payline k crosses on reel r.
    static constexpr const auto& line = rules::kPaylineRows;
    // Bet ladder: credits staked per active payline at each bet step.
    static constexpr const auto& betline = rules::kLineBets;

    static constexpr int LineCount() { return rules::kPaylines; }
    static constexpr int ReelCount() { return rules::kReels; }
    static constexpr int BetSteps() { return rules::kBetSteps; }
};

}  // namespace slots
