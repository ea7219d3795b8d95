/*
 * Turns one random number, the spin count and the free-spin and booster state into a spin's
 * permission flags. One of three threshold tables sets the flags, then the booster and free-spin
 * limits take some away.
 */
#include "rules/permissions.h"

namespace slots::rules {

Permissions DrawPermissions(int spinCount, int freeSpinsLeft, bool boosterRunning, RandomSource& random) {
    Permissions p;
    const float v = random.Value();
    if (spinCount == kFrozenSpinCount) {
        // The first line that matches wins.
        if (v <= 0.10f) p.manyScatters = true;
        else if (v <= 0.25f) p.manyWilds = true;
        else if (v <= 0.40f) p.manyBonuses = true;
        else if (v <= 0.55f) p.twoScatters = true;
        else if (v <= 0.70f) p.otherSymbol = true;
        p.lineWins = v >= 0.70f;
    } else if (spinCount < kGenerousSpins) {
        // Every test on its own.
        if (v <= 0.60f) p.manyScatters = p.manyBonuses = true;
        // These ranges overlap: 0.5 sets manyScatters, manyBonuses, twoScatters and otherSymbol
        // without lineWins, and twoScatters is then cleared at the end.
        if (v >= 0.87f) p.manyWilds = true;
        if (v >= 0.40f) p.twoScatters = true;
        if (v <= 0.95f) p.otherSymbol = true;
        p.lineWins = v >= 0.60f;
    } else {
        if (v <= 0.03f) p.manyScatters = true;
        else if (v <= 0.08f) p.manyWilds = true;
        else if (v <= 0.13f) p.manyBonuses = true;
        else if (v <= 0.18f) p.twoScatters = true;
        else if (v <= 0.23f) p.otherSymbol = true;
        p.lineWins = v >= 0.90f;
    }
    if (boosterRunning) p.otherSymbol = false;
    // Dropping manyScatters here leaves twoScatters as drawn, so a spin can end with neither flag.
    if (freeSpinsLeft >= kFreeSpinsWithoutScatters) p.manyScatters = false;
    else if (p.manyScatters) p.twoScatters = false;
    return p;
}

}  // namespace slots::rules
