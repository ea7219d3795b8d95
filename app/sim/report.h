#pragma once
// The math report of a run: as text, as JSON, and as an HTML page with its plots.
#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "app/sim/options.h"
#include "app/sim/stats.h"

namespace slots::sim {

// The figures of a run, derived from its counts.
struct Summary {
    std::int64_t spins = 0;  // paid spins
    std::int64_t freeSpins = 0;
    std::int64_t totalBet = 0;
    std::int64_t totalWin = 0;
    double rtp = 0;                   // total win / total bet
    double ciLow = 0, ciHigh = 0;     // 95 % confidence interval of the return
    double sd = 0;                    // standard deviation of a round's return, in total bets
    double volatility = 0;            // volatility index: 1.96 standard deviations
    double hitFrequency = 0;          // share of paid spins that returned anything
    std::array<double, kSources> share{};  // return from each source, in total bets staked
    double maxWin = 0;                // the largest round, in total bets
};

Summary Summarise(const Stats& s);

// "1 in 123.4" for a count over the paid spins; "never" for none.
std::string OneIn(std::int64_t count, std::int64_t spins);

// Whether a run meets a return target: the target lies inside the run's 95 % confidence
// interval and the measured return is within `tolerance` of it (both as fractions, 0.94 and
// 0.005). `line` says so in words.
struct TargetCheck {
    bool met = false;
    std::string line;
};
TargetCheck CheckTarget(const Summary& r, double target, double tolerance);

void WriteText(std::ostream& out, const Options& o, const Stats& s);
std::string ToJson(const Options& o, const Stats& s);
void WriteHtml(std::ostream& out, const Options& o, const Stats& s);

}  // namespace slots::sim
