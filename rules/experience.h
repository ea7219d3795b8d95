#pragma once
// Experience and levels: every spin earns experience, and levels rise on a geometric curve.
// Counts are 64-bit; a threshold too large to hold saturates instead of wrapping.
#include <cstdint>

namespace slots::rules {

// The experience a spin earns when it starts: its jackpot contribution (a tenth of the total
// bet), doubled while a booster runs.
std::int64_t SpinExperience(double totalBet, bool boosterRunning);

struct ExperienceCurve {
    int base = 10;
    float factor = 1.15f;

    // The experience that completes `level`: floor(factor^level x base) in single precision,
    // saturated to the 64-bit range.
    std::int64_t Threshold(int level) const;
};

// Where a player stands.
struct LevelProgress {
    int level = 1;
    std::int64_t inLevel = 0;  // experience inside the level
    std::int64_t total = 0;    // all experience ever earned
    bool operator==(const LevelProgress&) const = default;
};

// Adds `gain` (saturating); every level it completes applies, the surplus carrying over, so no
// backlog is left for later gains. Returns the levels gained. A gain of nothing changes no
// level; a curve whose threshold is not positive gives one level a gain.
int GainExperience(LevelProgress& progress, std::int64_t gain, const ExperienceCurve& curve);

}  // namespace slots::rules
