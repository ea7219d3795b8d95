/*
 * Plays a run by handing numbered chunks to worker threads and merging their results. Workers draw
 * chunk indices from one atomic counter and write each result into that chunk's own slot, while
 * the calling thread waits and redraws the progress bar. Joining the workers comes before the
 * error check and the merge, since both read what the workers wrote.
 */
#include "app/sim/runner.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/sim/player.h"
#include "app/sim/session_player.h"

namespace slots::sim {

namespace {

void DrawBar(std::int64_t done, std::int64_t total, double seconds) {
    constexpr int kWidth = 40;
    const double f = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
    const int filled = static_cast<int>(f * kWidth);
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = 0;
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    std::fprintf(stderr, "\r[%s] %5.1f%% %lld/%lld spins, %.0f/s ", bar, f * 100, static_cast<long long>(done),
                 static_cast<long long>(total), rate);
    std::fflush(stderr);
}

}  // namespace

RunResult Run(const Options& o) {
    // Rounds up, so a remainder gets its own chunk: 10 spins in chunks of 4 give (10 + 3) / 4 = 3,
    // the last one of 10 - 8 = 2 spins. The chunk size must be above zero.
    const std::int64_t chunks = (o.spins + o.chunk - 1) / o.chunk;
    std::vector<Stats> results(static_cast<std::size_t>(chunks));
    std::atomic<std::int64_t> next{0}, progress{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex mu;
    std::condition_variable cv;
    int running = 0;

    const auto start = std::chrono::steady_clock::now();
    auto work = [&] {
        for (;;) {
            const std::int64_t i = next.fetch_add(1);
            // After a failure no new chunk is played, but those already in hand run to their end.
            if (i >= chunks || failed) break;
            const ChunkPlan plan{i, std::min(o.chunk, o.spins - i * o.chunk)};
            try {
                results[static_cast<std::size_t>(i)] = PlaysScene(o) ? PlayChunk(o, plan, &progress) : PlaySessionChunk(o, plan, &progress);
            } catch (...) {
                std::lock_guard lock(mu);
                // An exception leaving a thread's function would end the process, so the first is
                // kept here and rethrown by the caller's thread after the join.
                if (!error) error = std::current_exception();
                failed = true;
            }
        }
        std::lock_guard lock(mu);
        --running;
        cv.notify_all();
    };
    const int threads = static_cast<int>(std::min<std::int64_t>(o.threads, chunks));
    std::vector<std::thread> pool;
    // Set before any worker starts, because a quick one may count itself out while the pool is
    // still being filled.
    running = threads;
    for (int t = 0; t < threads; ++t) pool.emplace_back(work);

    const bool bar = o.progress && isatty(STDERR_FILENO);
    auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    {
        std::unique_lock lock(mu);
        while (running > 0) {
            // Wakes when a worker ends or after 250 ms, whichever is first, so the bar keeps
            // moving during long chunks.
            cv.wait_for(lock, std::chrono::milliseconds(250));
            if (bar) DrawBar(progress.load(), o.spins, seconds());
        }
    }
    for (auto& t : pool) t.join();
    if (bar) std::fprintf(stderr, "\n");
    if (error) std::rethrow_exception(error);

    RunResult r;
    for (const Stats& s : results) r.stats.Append(s);
    r.seconds = seconds();
    return r;
}

}  // namespace slots::sim
