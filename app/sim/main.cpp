// slots-sim: plays a machine headless for many spins and reports its math.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "app/sim/bench.h"
#include "app/sim/options.h"
#include "app/sim/report.h"
#include "app/sim/runner.h"
#include "content/scenes.h"

// Exit status: 0 when the run is done, 1 for an exception or an HTML page that could not be
// written, 2 for options that Validate refuses, 3 for a missed target. CLI11_PARSE returns the
// library's own status for a bad command line or for help.
int main(int argc, char** argv) {
    using namespace slots::sim;
    Options o;
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one. It is
    // set before the options are declared so that the help text shows it as the default.
    o.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    bool json = false, bench = false, quiet = false;
    // A negative target means no check was asked for; the range on --target keeps a user from
    // entering one.
    double target = -1, tolerance = 0.5;
    std::string html;

    CLI::App app{"Plays a slot machine headless on the real game and reports its math."};
    app.add_option("--machine", o.machine, "machine scene: Game, Game2 or Game3")->capture_default_str();
    app.add_option("--spins", o.spins, "paid spins to play (free spins and features come on top)")->capture_default_str();
    app.add_option("--seed", o.seed, "random seed of the run")->capture_default_str();
    app.add_option("--bet-step", o.betStep, "bet step, 0 to 10")->capture_default_str();
    app.add_option("--lines", o.lines, "active paylines, 1 to 9")->capture_default_str();
    app.add_option("--total-spin", o.totalSpin,
                   "the device's spin count at the start; the first 101 spins (0 to 100) are generous, -1 freezes it")
        ->capture_default_str();
    app.add_option("--threads", o.threads, "threads to play on (the report does not depend on it)")->capture_default_str();
    app.add_option("--chunk", o.chunk, "paid spins per chunk, each on its own engine and seed")->capture_default_str();
    app.add_option("--gamble", o.gamble, "play the risk game after every win: red, black, diamonds, hearts, spade, clubs");
    app.add_option("--gamble-rounds", o.gambleRounds, "cards to bet in each risk game (1 to 6)");
    app.add_flag("--json", json, "print the report as JSON");
    app.add_option("--html", html, "also write the report as an HTML page with plots to FILE");
    app.add_option("--target", target, "a return to check the run against, in percent: exits 3 when it is not met")
        ->check(CLI::Range(0.0, 1000.0));
    app.add_option("--tolerance", tolerance, "how far from --target the return may be, in points")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 100.0));
    app.add_flag("--bench", bench, "measure spins per second on one thread and on all cores instead");
    app.add_flag("--quiet", quiet, "no progress bar and no timing line");
    app.add_flag("--scene", o.scene,
                 "play the whole machine scene, presentation included, instead of its session alone (the same report)");
    app.add_flag("--tween-steps", o.tweenSteps,
                 "compute every in-between step of the scene's movements (slower; the same report)");
    CLI11_PARSE(app, argc, argv);
    // --gamble alone means one card per risk game. This has to come before Validate, which refuses
    // a bet with 0 rounds.
    if (!o.gamble.empty() && o.gambleRounds == 0) o.gambleRounds = 1;
    o.progress = !quiet && !json;

    try {
        // The scenes must be registered before Validate, which looks the machine's name up among
        // them.
        slots::content::RegisterScenes();
        if (const std::string problem = Validate(o); !problem.empty()) {
            std::cerr << "slots-sim: " << problem << "\n";
            return 2;
        }
        // The benchmark prints its own figures and returns here, so the report, the HTML page and
        // the target check are not reached.
        if (bench) return RunBench(o, std::cout);
        const RunResult r = Run(o);
        if (json) std::cout << ToJson(o, r.stats) << "\n";
        else WriteText(std::cout, o, r.stats);
        if (!html.empty()) {
            std::ofstream f(html);
            WriteHtml(f, o, r.stats);
            // A failed open also leaves the stream in a failed state, so one test after the
            // writing covers it.
            if (!f) {
                std::cerr << "slots-sim: could not write " << html << "\n";
                return 1;
            }
        }
        int status = 0;
        // The options are in percent, the check in fractions: --target 95 --tolerance 0.5 passes
        // 0.95 and 0.005.
        if (target >= 0) {
            // With --json the verdict goes to stderr, so that stdout holds nothing but the JSON.
            const TargetCheck check = CheckTarget(Summarise(r.stats), target / 100, tolerance / 100);
            (json ? std::cerr : std::cout) << check.line << "\n";
            // Kept in status instead of returned at once, so that the timing line below is still
            // printed.
            if (!check.met) status = 3;
        }
        if (!quiet) {
            const std::int64_t spins = r.stats.rounds + r.stats.freeSpins;
            std::fprintf(stderr, "played %lld spins in %.1f s on %d thread(s): %.0f spins/s\n",
                         static_cast<long long>(spins), r.seconds, o.threads,
                         r.seconds > 0 ? static_cast<double>(spins) / r.seconds : 0.0);
        }
        return status;
    } catch (const std::exception& e) {
        std::cerr << "slots-sim: " << e.what() << "\n";
        return 1;
    }
}
