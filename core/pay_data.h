#pragma once
// The fixed tables that every machine plays on, and the symbol kinds.
#include <cstdint>
#include <iterator>

namespace slots {

// The kind of a symbol, stored as a 32-bit int.
enum class SymbolKind : std::int32_t { Normal = 0, Scatter = 1, Wild = 2, Bonus = 3, Other = 4 };

const char* ToString(SymbolKind style);

struct PayData {
    // Free spins added by one award.
    static constexpr int totalFreeSpins = 10;
    // Seconds a winning cell keeps its choice frame; also the pause after a boosted award.
    static constexpr float timeShowChoice = 5.0f;

    // Paylines: line[k][r] is the row (0 top, 1 middle, 2 bottom) that payline k crosses on reel r.
    static constexpr int line[9][5] = {
        {1, 1, 1, 1, 1},  // middle straight
        {0, 0, 0, 0, 0},  // top straight
        {2, 2, 2, 2, 2},  // bottom straight
        {0, 1, 2, 1, 0},  // V from the top
        {2, 1, 0, 1, 2},  // inverted V from the bottom
        {0, 0, 1, 2, 2},  // step down
        {2, 2, 1, 0, 0},  // step up
        {1, 0, 0, 0, 1},  // raised middle
        {1, 2, 2, 2, 1},  // lowered middle
    };

    // Bet ladder: credits staked per active payline at each bet step.
    static constexpr std::uint64_t betline[11] = {
        50'000, 100'000, 200'000, 500'000, 1'000'000, 2'000'000, 5'000'000, 10'000'000, 20'000'000, 50'000'000, 100'000'000,
    };

    // The number of paylines and of bet steps are read from the tables, never written elsewhere.
    static constexpr int LineCount() { return static_cast<int>(std::size(line)); }
    static constexpr int ReelCount() { return static_cast<int>(std::size(line[0])); }
    static constexpr int BetSteps() { return static_cast<int>(std::size(betline)); }
};

}  // namespace slots
