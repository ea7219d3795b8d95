#pragma once
// What a simulation counts, per chunk of spins, and how chunks add up. Credits are whole
// numbers in the game, so every credit total is an integer and merging is exact; the
// per-round moments are doubles, merged in chunk order, so a run gives the same figures
// whatever the number of threads.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace slots::sim {

// Where a win came from. Free spins take every line win and two-scatter award of a free spin;
// Lines and TwoScatter are those of paid spins.
enum class Source { Lines, FreeSpins, TwoScatter, Bonus, Jackpot, Gamble };
inline constexpr int kSources = 6;
const char* SourceName(Source s);
const char* SourceKey(Source s);  // for JSON

// Win-size classes of a round (a paid spin with everything it led to), in total bets:
// exactly 0, then [edge i, edge i+1), the last class open-ended.
inline constexpr std::array<double, 11> kWinEdges = {0, 0.5, 1, 2, 5, 10, 20, 50, 100, 500, 1000};
inline constexpr int kWinClasses = static_cast<int>(kWinEdges.size()) + 1;  // with the zero class
int WinClass(double totalBets);
std::string WinClassLabel(int cls);

// A point of the return's path: totals after `rounds` paid spins.
struct CurvePoint {
    std::int64_t rounds = 0;
    std::int64_t bet = 0;
    std::int64_t win = 0;
};

// Paying lines of one symbol by the count paid (index n - 1), in paid and in free spins.
struct LineHits {
    std::string symbol;
    std::vector<int> pays;  // the symbol's pays as the machine had them
    std::array<std::int64_t, 5> base{}, free{};
};

struct Stats {
    std::int64_t rounds = 0;      // paid spins, each a round with what it led to
    std::int64_t freeSpins = 0;   // spins played without a stake
    std::int64_t totalBet = 0;    // credits staked
    std::array<std::int64_t, kSources> win{};  // credits won, by source (gamble: net)
    std::int64_t winningRounds = 0;  // rounds that returned anything

    std::int64_t freeSpinAwards = 0;  // awards of ten free spins, retriggers included
    std::int64_t retriggers = 0;      // awards won during free spins
    std::int64_t boosters = 0;
    std::int64_t bonusFeatures = 0;   // bonus screens announced (wheel or chests)
    std::int64_t fiveWildLines = 0;   // jackpot wins reported
    std::int64_t gambles = 0;         // risk games played
    std::int64_t gambleBets = 0;      // cards bet on in them
    std::int64_t gambleStake = 0;     // the wins put at stake in them (the gamble's net is win[Gamble])

    double gameSeconds = 0;           // game time played, per chunk summed
    std::int64_t startBalance = 0;    // credits the machine started with, per chunk summed
    std::int64_t topUps = 0;          // times the balance was topped up
    std::int64_t topUpCredits = 0;
    std::int64_t jackpotRefused = 0;  // jackpot requests refused as bad input (none expected)
    std::int64_t fractional = 0;      // balance changes that were not whole credits (none expected)

    // Per round, in total bets: sum, sum of squares, the largest.
    double sumX = 0, sumX2 = 0, maxX = 0;
    std::array<std::int64_t, kWinClasses> classRounds{};
    std::array<std::int64_t, kWinClasses> classWin{};

    std::vector<CurvePoint> curve;  // cumulative, at the run's checkpoints
    std::vector<LineHits> lines;    // one entry a symbol, in the machine's order

    std::int64_t TotalWin() const;
    // Books a round at its close: `win` credits on a stake of `bet` (the moments, the largest,
    // the win class) and, when `closed` (the rounds closed so far, this one included) is a
    // multiple of `curveStep`, a point of the curve.
    void CloseRound(std::int64_t win, std::int64_t bet, std::int64_t closed, std::int64_t curveStep);
    // Books a paying line of `count` (1 to 5) of `symbol` (an index of `lines`), in a paid or a
    // free spin; a line outside those is not counted.
    void CountLine(int symbol, int count, bool freeSpin);
    // Appends `next` (the chunk after this one).
    void Append(const Stats& next);
};

}  // namespace slots::sim
