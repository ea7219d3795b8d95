#pragma once
// One chunk of a simulation run: the real machine scene on an engine of its own, played
// headless by a simple player, with game time jumped from event to event.
//
// The player holds the spin button until auto mode comes on and lets the machine play; it
// spins the bonus wheel as soon as it can, opens chests in order (Chest1, Chest2, ...), and
// plays the risk game only when the options ask for it: after every paid spin that won, it
// bets the chosen colour or suit for the chosen number of cards and collects. The balance is
// topped up whenever it runs low, so a run never stops for lack of credits. Everything it
// counts it sees from outside: the machine's credits ledger, its public fields, and the
// jackpot requests the machine sends.
#include <atomic>
#include <cstdint>
#include <functional>

#include "app/sim/options.h"
#include "app/sim/stats.h"

namespace platform {
class Engine;
}

namespace slots {
class SlotMachine;
}

namespace slots::sim {

struct ChunkPlan {
    std::int64_t index = 0;  // position in the run: picks the seed and the starting spin count
    std::int64_t spins = 0;  // paid spins to play
};

// Called after every instant of game time (tests watch the machine through it).
using Watcher = std::function<void(const platform::Engine&, const SlotMachine&)>;

// Plays the chunk and returns what it counted. `progress`, when given, is raised by one for
// every paid spin as it starts. Throws std::runtime_error when the machine stops playing.
Stats PlayChunk(const Options& o, const ChunkPlan& plan, std::atomic<std::int64_t>* progress = nullptr,
                const Watcher& watch = {});

// Paid spins between two points of the return's path.
std::int64_t CurveStep(const Options& o);

}  // namespace slots::sim
