#pragma once
// What one simulation run plays: the machine, how many spins, the bet, and how the player
// answers the features.
#include <cstdint>
#include <string>

namespace slots::sim {

struct Options {
    std::string machine = "Game";  // scene name: "Game", "Game2" or "Game3"
    std::int64_t spins = 100'000;  // paid spins; the free spins and features they win come on top
    std::uint64_t seed = 1;
    // The presentation's stream (rolling symbols, coins, the wheel's turn): 0 seeds it from
    // `seed`; any other value seeds it apart, which changes nothing the report counts.
    std::uint64_t presentationSeed = 0;
    int betStep = 0;                // 0 to 10 on the bet ladder
    int lines = 9;                  // 1 to 9 active paylines
    int totalSpin = 101;            // the device's spin count at the start ("totalSpin"; -1 frozen)
    int threads = 1;
    std::int64_t chunk = 20'000;    // paid spins per chunk: each chunk is one engine, one seed
    // The risk game: never, unless a bet ("red", "black", "diamonds", "hearts", "spade",
    // "clubs") and a number of cards to bet per win are given.
    std::string gamble;
    int gambleRounds = 0;
    bool progress = true;           // a progress bar on stderr when it is a terminal
    // Every in-between step of the scene's movements, as a window would draw them; by default
    // a headless run skips them (the game plays the same either way, only faster).
    bool tweenSteps = false;
    // Play the whole machine scene instead of its session alone (the same report, slower).
    bool scene = false;
};

// The spin count the chunk starts at: one device playing the whole run, chunk after chunk.
int ChunkTotalSpin(const Options& o, std::int64_t chunkIndex);
// The seed of a chunk's engine, mixed from the run's seed and the chunk's index.
std::uint64_t ChunkSeed(std::uint64_t seed, std::int64_t chunkIndex);
// Checks the options; returns an error message, empty when they are good.
std::string Validate(const Options& o);

}  // namespace slots::sim
