#pragma once
// The bet ladder and the controls over it: how many paylines play, at which line bet, and what a
// spin may stake.
#include <array>
#include <cstdint>

#include "rules/paylines.h"

namespace slots::rules {

// Credits staked on each active payline at each bet step.
inline constexpr std::array<std::int64_t, 11> kLineBets = {
    50'000, 100'000, 200'000, 500'000, 1'000'000, 2'000'000, 5'000'000, 10'000'000, 20'000'000, 50'000'000, 100'000'000,
};
inline constexpr int kBetSteps = static_cast<int>(kLineBets.size());

inline double LineBet(int step) { return static_cast<double>(kLineBets[static_cast<std::size_t>(step)]); }

// A bet: the step of the ladder and the number of active paylines (paylines 0 to n-1 count).
struct Bet {
    int step = 0;
    int paylines = kPaylines;

    double lineBet() const { return LineBet(step); }
    double totalBet() const { return lineBet() * paylines; }
    bool operator==(const Bet&) const = default;
};

// The bet "+": the next step, the top wrapping to step 0; step 0 when the balance was below
// the total bet before the press. The new step may cost more than the balance: the spin lowers it.
int RaisedBetStep(int step, double balance, double totalBetBefore);
// The bet "-": one step lower; at step 0 it stays, so it never raises the stake.
int LoweredBetStep(int step);
// The lines "+": one more, 9 wrapping to 1.
int RaisedPaylines(int paylines);
// The lines "-": one fewer down to 1, where it stays, so it never raises the stake (from no
// line at all, which only the affordability step leaves, it goes to 1 as "+" does).
int LoweredPaylines(int paylines);

// The spin's affordability step for the bet: the highest step whose next one the balance cannot
// pay at these paylines (step 0 when even step 1 is too dear); the step unchanged when every
// step is affordable.
int AffordableBetStep(double balance, int paylines, int step);
// The spin's affordability step for the lines, when the balance is below the total bet: as many
// paylines as whole line bets the balance holds (0 when not one). Otherwise unchanged.
int AffordablePaylines(double balance, double lineBet, int paylines);

// The bet a spin starts with, and whether it spins at all. A free spin plays at the bet its
// series was won with, whatever the balance. A paid spin lowers the bet step, then the
// paylines, until the total bet is affordable (the lowered bet stays chosen even when it still
// is not), and does not spin unaffordable, without a payline or without a credit.
struct SpinBet {
    Bet bet;
    bool spins = false;
};
SpinBet BetForSpin(Bet bet, double balance, bool freeSpin);

}  // namespace slots::rules
