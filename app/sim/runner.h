#pragma once
// A whole run: the paid spins cut into fixed chunks, each played on its own engine with its
// own seed, spread over threads, and added up in chunk order, so the figures do not depend on
// the number of threads.
#include <cstdint>

#include "app/sim/options.h"
#include "app/sim/stats.h"

namespace slots::sim {

struct RunResult {
    Stats stats;
    double seconds = 0;  // wall time
};

// Whether the run plays the machine scene: asked for, or needed by the risk game (which the
// session player does not play).
inline bool PlaysScene(const Options& o) { return o.scene || !o.gamble.empty(); }

// Plays the run. Throws std::runtime_error when a chunk fails (the first failure is reported).
RunResult Run(const Options& o);

}  // namespace slots::sim
