#pragma once
// The permission flags: drawn once at the start of every spin from one uniform number, they
// steer the result rules (what the spin may show) and whether a line win is possible at all.
#include "rules/random_source.h"

namespace slots::rules {

// A spin count that never moves: its spins use a table of their own.
inline constexpr int kFrozenSpinCount = -1;
// The first spins of a device, counts 0 to 100, are generous.
inline constexpr int kGenerousSpins = 101;
// With this many free spins left, no spin may show more than two scatters.
inline constexpr int kFreeSpinsWithoutScatters = 5;

struct Permissions {
    bool manyWilds = false;     // more than two wilds may appear
    bool manyScatters = false;  // any number of scatters (one a reel) may appear
    bool twoScatters = false;   // up to two scatters may appear (never set with manyScatters)
    bool manyBonuses = false;   // more than two bonus symbols may appear
    bool otherSymbol = false;   // one other symbol may appear
    bool lineWins = false;      // a payline may pay
    bool operator==(const Permissions&) const = default;
};

// Draws the flags of a spin: one Value() from `random`, read against the table for the spin
// count (the spins started before this one, or kFrozenSpinCount); then no other symbol while
// a booster runs, and no scatters beyond two with kFreeSpinsWithoutScatters or more free
// spins left. The thresholds are single-precision constants, compared in single precision.
Permissions DrawPermissions(int spinCount, int freeSpinsLeft, bool boosterRunning, RandomSource& random);

}  // namespace slots::rules
