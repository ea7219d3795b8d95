/*
 * Derives the values a chunk starts with and checks the options before play. Both chunk functions
 * depend only on their arguments, so a chunk starts the same whichever thread plays it and in
 * whatever order.
 */
#include "app/sim/options.h"

#include <algorithm>
#include <limits>

#include "platform/engine.h"

namespace slots::sim {

int ChunkTotalSpin(const Options& o, std::int64_t chunkIndex) {
    if (o.totalSpin == -1) return -1;
    // With totalSpin 101 and chunks of 20000, chunk 2 starts at 40101. The sum is made in 64 bits
    // and capped at the largest int.
    const std::int64_t at = static_cast<std::int64_t>(o.totalSpin) + chunkIndex * o.chunk;
    return static_cast<int>(std::min<std::int64_t>(at, std::numeric_limits<int>::max()));
}

std::uint64_t ChunkSeed(std::uint64_t seed, std::int64_t chunkIndex) {
    // splitmix64 of the pair: neighbouring chunks get unrelated streams.
    std::uint64_t z = seed * 0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(chunkIndex) + 0x632BE59BD9B4E019ULL;
    // Each mixing step is reversible, so under one run seed two different chunk indexes cannot end
    // up with the same chunk seed.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::string Validate(const Options& o) {
    if (!platform::Engine::HasScene(o.machine)) return "unknown machine: " + o.machine;
    if (o.spins < 1) return "--spins must be at least 1";
    if (o.betStep < 0 || o.betStep > 10) return "--bet-step must be 0 to 10";
    if (o.lines < 1 || o.lines > 9) return "--lines must be 1 to 9";
    if (o.totalSpin < -1) return "--total-spin must be -1 or more";
    if (o.threads < 1 || o.threads > 1024) return "--threads must be 1 to 1024";
    if (o.chunk < 1) return "--chunk must be at least 1";
    static const char* const kBets[] = {"red", "black", "diamonds", "hearts", "spade", "clubs"};
    if (!o.gamble.empty()) {
        if (std::none_of(std::begin(kBets), std::end(kBets), [&](const char* b) { return o.gamble == b; }))
            return "--gamble takes red, black, diamonds, hearts, spade or clubs";
        if (o.gambleRounds < 1 || o.gambleRounds > 6) return "--gamble-rounds must be 1 to 6";
    } else if (o.gambleRounds != 0) {
        // Rounds without a bet are refused, not silently ignored.
        return "--gamble-rounds needs --gamble";
    }
    return "";
}

}  // namespace slots::sim
