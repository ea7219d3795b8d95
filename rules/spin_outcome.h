#pragma once
// Everything one spin decided, as a value: the presentation plays it, tests and the simulator
// read it. Filled in as the spin goes: the flags when it starts, each reel at its stop, the
// expansion and the settlement after the last reel.
#include <array>
#include <vector>

#include "rules/bets.h"
#include "rules/boost.h"
#include "rules/paylines.h"
#include "rules/permissions.h"
#include "rules/result_rules.h"
#include "rules/settlement.h"

namespace slots::rules {

struct SpinOutcome {
    Bet bet;                  // the bet the spin was started with
    bool freeSpin = false;    // it plays one of the free spins left
    Permissions permissions;  // drawn when it started

    Grid rolled{};  // each reel as it stopped from its roll, before the result rules
    Grid ruled{};   // each reel after the result rules: the grid the reels show
    // What each reel's stop owes the presentation: the landed scatters' sounds, and the
    // longer roll of the reels after two scatters.
    std::array<std::vector<StopCue>, kReels> stopCues;

    BoostExpansion expansion;  // the free-spin boost spread after the last reel
    Grid priced{};             // the grid the settlement priced: `ruled`, expanded when it applies
    Settlement settlement;
};

}  // namespace slots::rules
