#include "app/sim/bench.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <thread>

#include "app/sim/runner.h"

namespace slots::sim {

namespace {

struct Rate {
    double spins = 0;  // paid and free
    double seconds = 0;
    double PerSecond() const { return seconds > 0 ? spins / seconds : 0; }
};

Rate Measure(const Options& o) {
    const RunResult r = Run(o);
    return {static_cast<double>(r.stats.rounds + r.stats.freeSpins), r.seconds};
}

// Runs f with this thread (and the threads it starts) kept on the CPU it is on, so that moving
// between cores does not show in a one-thread figure; the old affinity comes back after.
template <class F>
void OnOneCpu(F f) {
    cpu_set_t old;
    const bool saved = sched_getaffinity(0, sizeof old, &old) == 0;
    const int cpu = sched_getcpu();
    if (saved && cpu >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    f();
    if (saved) sched_setaffinity(0, sizeof old, &old);
}

}  // namespace

int RunBench(Options o, std::ostream& out) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const std::int64_t perThread = o.spins;
    o.progress = false;
    // Four chunks a thread, so that the threads finish together.
    o.chunk = std::max<std::int64_t>(1, perThread / 4);

    // One thread: the best of three runs, each kept on one CPU (the one it starts on: on a
    // shared machine a busy core is left between runs). The best is the one least disturbed.
    o.threads = 1;
    constexpr int kRuns = 3;
    Rate one;
    for (int i = 0; i < kRuns; ++i) {
        Rate r;
        OnOneCpu([&] { r = Measure(o); });
        if (r.PerSecond() > one.PerSecond()) one = r;
    }
    o.threads = cores;
    o.spins = perThread * cores;
    const Rate all = Measure(o);

    char line[256];
    std::snprintf(line, sizeof line, "machine %s, %lld paid spins a thread, bet step %d, %d lines, %s\n", o.machine.c_str(),
                  static_cast<long long>(perThread), o.betStep, o.lines,
                  PlaysScene(o) ? "the whole scene" : "the session alone (every rule, no scene)");
    out << line;
    std::snprintf(line, sizeof line, "1 thread:    %10.0f spins/s (%.0f spins in %.2f s; best of %d runs, on one CPU)\n", one.PerSecond(), one.spins,
                  one.seconds, kRuns);
    out << line;
    std::snprintf(line, sizeof line, "%2d threads:  %10.0f spins/s (%.0f spins in %.2f s), %.2f x one thread\n", cores,
                  all.PerSecond(), all.spins, all.seconds, one.PerSecond() > 0 ? all.PerSecond() / one.PerSecond() : 0.0);
    out << line;
    return 0;
}

}  // namespace slots::sim
