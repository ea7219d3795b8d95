#pragma once
// The result rules: as each reel stops (left to right), its three visible symbols are rewritten
// under the spin's permission flags. Replacements are always drawn from the normal symbols.
// The reels that stopped before are final: the rules only ever change the stopping reel.
#include <array>
#include <vector>

#include "rules/paylines.h"
#include "rules/permissions.h"
#include "rules/symbols.h"

namespace slots::rules {

// What a reel's stop owes the presentation, in the order the rules met it.
struct StopCue {
    enum class Kind {
        ScatterLanded,  // the spin's scatter number `scatter` (from 0) landed: its sound plays
        TwoScattersIn,  // two scatters are in: the reels still rolling roll longer
    };
    Kind kind = Kind::ScatterLanded;
    int scatter = 0;
    bool operator==(const StopCue&) const = default;
};

// The rules of one spin, from its first reel's stop to its last.
class ResultRules {
public:
    ResultRules(const SymbolTable& table, Permissions permissions);

    // Rewrites reel `column` of `grid`, which holds it as it stopped from its roll; the reels
    // stopped before it hold what they show. A stop of reel 0 starts the spin's result afresh.
    // `boostSymbol`: the free-spin boost symbol current at the stop, -1 when none (a boost
    // spares reel 2 the no-win rule). Returns the stop's cues.
    std::vector<StopCue> StopReel(int column, Grid& grid, int boostSymbol, RandomSource& random);
    // The same with the cues put into `cues` (emptied first): a list kept with its capacity
    // makes a stop allocate nothing.
    void StopReel(int column, Grid& grid, int boostSymbol, RandomSource& random, std::vector<StopCue>& cues);

    const Permissions& permissions() const { return permissions_; }
    // Scatters landed so far in this spin, each announced by a cue.
    int scattersLanded() const { return scattersLanded_; }
    // Other symbols seen so far in this spin (kept or not).
    int othersSeen() const { return othersSeen_; }

private:
    void Replace(int& cell, RandomSource& random) const;
    bool ReplaceFirst(std::array<int, kRows>& reel, int symbol, RandomSource& random) const;

    const SymbolTable& table_;
    Permissions permissions_;
    int scattersLanded_ = 0;
    int othersSeen_ = 0;
    // The reels of the result so far, in stopping order.
    std::array<int, kReels> stopped_{};
    int stoppedCount_ = 0;
};

}  // namespace slots::rules
