#pragma once
// The frame benchmark (`slots --bench-frames N`): a fixed script that plays the heavy scenes
// in the real window, N frames of 1/60 s in each, and measures every frame's wall time and
// heap allocations. The results are forced through the QA driver's hooks (forced reel
// results, control clicks, drags), the game's web server is a fake with a fixed ranking, and
// the seed is fixed, so every run plays the same frames.
//
// The scenes, in order: the lobby with its page swipe; a machine with a line win and its coin
// flight; a big win with its count-up; a free-spin series with the boost expansion; the bonus
// wheel turning; the chest game; the risk game; the ranking list; the pay table pages. Each
// plays its round again until its N frames are measured (frames of a scene's first half
// second, while its pictures load, are not measured).
//
// A frame is steady when the scene's tree keeps its shape (no object is created, destroyed,
// shown or hidden), no picture is loaded or met for the first time and the benchmark clicks
// nothing. The coins of a flight, the rows of a ranking reply, a panel that opens and a
// picture shown for the first time allocate by design; a steady frame of our code (updating
// the game and drawing it) should allocate nothing.
#include <ostream>
#include <string>
#include <vector>

#include "app/desktop/app.h"

namespace slots::desktop {

struct BenchFigures {
    std::string name;
    int frames = 0;
    double medianMs = 0, p99Ms = 0, maxMs = 0;
    double oursPerFrame = 0;        // our heap allocations, mean over every frame
    double oursPerSteadyFrame = 0;  // the same over the steady frames
    double drawingPerSteadyFrame = 0;  // of which drawing the frame
    double updatePerSteadyFrame = 0;   // and updating the game
    int steadyFrames = 0;
    int steadyFramesAllocating = 0;  // steady frames with an allocation of ours
    double libraryPerFrame = 0;      // allocations inside SDL and the X libraries, mean
    double peakMb = 0;               // the process's peak resident memory at the scene's end
};

struct BenchReport {
    std::string renderer;  // the SDL renderer measured
    int width = 0, height = 0;
    bool counted = false;  // whether allocations were counted (not under the sanitizers)
    std::vector<BenchFigures> scenes;
    BenchFigures overall;
    std::string error;  // a scene that could not be played ("" when all ran)
};

// Plays the script on an opened app (its first scene started). `progress` hears each scene's
// figures as it ends.
BenchReport RunBench(App& app, int framesPerScene, std::ostream* progress = nullptr);

// The report as printed: a line per scene, then the overall line, whose form scripts read:
//   overall: median A ms, p99 B ms, max C ms, allocations/frame D, peak E MB
std::string FormatFigures(const BenchFigures& f);
std::string FormatReport(const BenchReport& r);

}  // namespace slots::desktop
