#pragma once
// The fast simulator: one chunk of a run played on the machine's session alone, without a
// scene. It makes the scene player's choices (auto mode, the wheel at once, chests in order, no
// risk game) and counts the same figures, and keeps the game time as the scene's auto-play
// would spend it (rules/auto_pace.h), which the booster's time runs on.
#include <atomic>
#include <cstdint>

#include "app/sim/options.h"
#include "app/sim/player.h"
#include "app/sim/stats.h"

namespace slots::sim {

// Plays the chunk on the session; the same figures as PlayChunk for the same options.
// Throws std::runtime_error for a machine it cannot load.
Stats PlaySessionChunk(const Options& o, const ChunkPlan& plan, std::atomic<std::int64_t>* progress = nullptr);

}  // namespace slots::sim
