// The figures of a run and its text report.
#include <cmath>
#include <cstdio>
#include <ostream>

#include "app/sim/report.h"
#include "core/pay_data.h"
#include "platform/format.h"

namespace slots::sim {

namespace {

// Turns the raw counts in Stats into rates and prints them as an aligned plain-text page.
// Summarise does the arithmetic once, and CheckTarget and WriteText work from its Summary, so a
// verdict and a report on the same run agree. Rates stay fractions (0.94) until Percent scales
// them for display. Nothing is kept between calls; the divisions by run totals are guarded, so an
// empty run still gives a complete report of zeros.
std::string Credits(std::int64_t v) { return platform::FormatMoney(static_cast<double>(v)); }

// Takes a fraction, not a percentage: 0.9432 becomes "94.32 %".
std::string Percent(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f %%", v * 100);
    return buf;
}

std::string Fixed(double v, int digits) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// Pads the label to 22 characters so the values line up: "Hit frequency" has 13 and gets 9 spaces.
// A label of 22 characters or more gets no padding and would run into its value, so keep labels
// shorter.
void Row(std::ostream& out, const std::string& label, const std::string& value) {
    out << "  ";
    out << label;
    for (std::size_t i = label.size(); i < 22; ++i) out << ' ';
    out << value << '\n';
}

}  // namespace

// The return and the shares divide by credits staked, while the spread and the hit frequency
// divide by paid spins, hence two separate guards. Fields whose divisor is zero keep their default
// of 0.
Summary Summarise(const Stats& s) {
    Summary r;
    r.spins = s.rounds;
    r.freeSpins = s.freeSpins;
    r.totalBet = s.totalBet;
    r.totalWin = s.TotalWin();
    if (s.totalBet > 0) {
        r.rtp = static_cast<double>(r.totalWin) / static_cast<double>(s.totalBet);
        for (int i = 0; i < kSources; ++i)
            r.share[static_cast<std::size_t>(i)] =
                static_cast<double>(s.win[static_cast<std::size_t>(i)]) / static_cast<double>(s.totalBet);
    }
    if (s.rounds > 0) {
        const double n = static_cast<double>(s.rounds);
        const double mean = s.sumX / n;
        // Sample variance from running sums, so no round has to be stored: four rounds with sumX 4
        // and sumX2 8 have mean 1 and variance (8 - 4) / 3 = 1.33. Rounding can push the
        // difference slightly below zero when the rounds are nearly equal, and the square root
        // would then be NaN, so it is clamped. One round has no spread to measure and gives 0.
        const double var = s.rounds > 1 ? std::max(0.0, (s.sumX2 - n * mean * mean) / (n - 1)) : 0.0;
        r.sd = std::sqrt(var);
        // Half the interval's width shrinks with the square root of the spins: sd 5 over 1,000,000
        // spins gives 1.96 * 5 / 1000 = 0.0098, or 0.98 points either side. The ends are not
        // clamped, so a short run can show a negative lower bound.
        const double half = 1.96 * r.sd / std::sqrt(n);
        r.ciLow = r.rtp - half;
        r.ciHigh = r.rtp + half;
        r.volatility = 1.96 * r.sd;
        r.hitFrequency = static_cast<double>(s.winningRounds) / n;
    }
    r.maxWin = s.maxX;
    return r;
}

TargetCheck CheckTarget(const Summary& r, double target, double tolerance) {
    TargetCheck c;
    const double off = r.rtp - target;
    const bool inside = r.ciLow <= target && target <= r.ciHigh;
    const bool near = std::fabs(off) <= tolerance;
    // An empty run has a return and interval of exactly 0, which would meet a target of 0 without
    // the check on spins.
    c.met = r.spins > 0 && inside && near;
    char buf[256];
    std::snprintf(buf, sizeof buf, "Target %s: measured %s, %+.2f points off (allowed %.2f); the target is %s the 95 %% CI: %s",
                  Percent(target).c_str(), Percent(r.rtp).c_str(), off * 100, tolerance * 100,
                  inside ? "inside" : "outside", c.met ? "met" : "NOT met");
    c.line = buf;
    return c;
}

// Eight awards in 1,000 spins give "1 in 125.0". The early return also keeps a zero count out of
// the division.
std::string OneIn(std::int64_t count, std::int64_t spins) {
    if (count <= 0) return "never";
    return "1 in " + Fixed(static_cast<double>(spins) / static_cast<double>(count), 1);
}

void WriteText(std::ostream& out, const Options& o, const Stats& s) {
    const Summary r = Summarise(s);
    // The total bet of one paid spin: the bet per line times the lines played. betStep is used
    // directly as an index, so it must be a valid position in PayData::betline.
    const double stake = static_cast<double>(PayData::betline[o.betStep]) * o.lines;
    out << "slots-sim: " << o.machine << ", seed " << o.seed << ", bet step " << o.betStep << " ("
        << platform::FormatMoney(static_cast<double>(PayData::betline[o.betStep])) << " a line), " << o.lines
        << " lines, total bet " << platform::FormatMoney(stake) << ", spin count from " << o.totalSpin << ", "
        << (o.gamble.empty() ? std::string("no gamble")
                             : "gamble " + o.gamble + " for " + std::to_string(o.gambleRounds) + " card(s)")
        << "\n";
    Row(out, "Spins", Credits(r.spins) + " paid + " + Credits(r.freeSpins) + " free");
    Row(out, "Total bet", Credits(r.totalBet));
    Row(out, "Total win", Credits(r.totalWin));
    Row(out, "Return to player", Percent(r.rtp) + "  (95 % CI " + Percent(r.ciLow) + " to " + Percent(r.ciHigh) + ")");
    Row(out, "Hit frequency", Percent(r.hitFrequency));
    Row(out, "Volatility index", Fixed(r.volatility, 2) + "  (sd " + Fixed(r.sd, 3) + " total bets a spin)");
    Row(out, "Largest win", Fixed(r.maxWin, 2) + " total bets");
    // Game time, not the time the simulation took. 1,200 paid spins in 7,200 game seconds show as
    // 2.0 h and 600 spins an hour; the rate is rounded because Credits takes whole numbers, and is
    // 0 when no game time passed.
    Row(out, "Game time", Fixed(s.gameSeconds / 3600, 1) + " h of auto-play  (" +
                              Credits(s.gameSeconds > 0 ? std::llround(static_cast<double>(r.spins) * 3600 / s.gameSeconds) : 0) +
                              " paid spins an hour)");
    Row(out, "Balance", "started at " + Credits(s.startBalance) + "; " + Credits(s.topUps) + " top-ups, " +
                            Credits(s.topUpCredits) + " credits");
    out << "Return by source (credits won / credits staked)\n";
    for (int i = 0; i < kSources; ++i) Row(out, SourceName(static_cast<Source>(i)), Percent(r.share[static_cast<std::size_t>(i)]));
    out << "Features (per paid spin)\n";
    Row(out, "free-spin awards", OneIn(s.freeSpinAwards, s.rounds) + "  (" + Credits(s.freeSpinAwards) + ")");
    Row(out, "retriggers", OneIn(s.retriggers, s.rounds) + "  (" + Credits(s.retriggers) + ")");
    Row(out, "boosters", OneIn(s.boosters, s.rounds) + "  (" + Credits(s.boosters) + ")");
    Row(out, "bonus features", OneIn(s.bonusFeatures, s.rounds) + "  (" + Credits(s.bonusFeatures) + ")");
    Row(out, "five-wild lines", OneIn(s.fiveWildLines, s.rounds) + "  (" + Credits(s.fiveWildLines) + ")");
    if (!o.gamble.empty()) {
        Row(out, "gambles", Credits(s.gambles) + " games, " + Credits(s.gambleBets) + " cards");
        // A fair double-up returns its stakes on average: a net near 0 % of them.
        const std::int64_t net = s.win[static_cast<std::size_t>(Source::Gamble)];
        // Only a gain needs its sign added, so that it stands out from a loss.
        std::string text = net > 0 ? "+" : "";
        text += Credits(net);
        text += " on " + Credits(s.gambleStake) + " credits at stake (";
        // The stake is still zero when gambling was asked for but no card was played, so the
        // division is guarded. A net of -50 on 2,000 staked reads -2.50 %.
        text += Percent(s.gambleStake ? static_cast<double>(net) / static_cast<double>(s.gambleStake) : 0);
        text += " of the stakes)";
        Row(out, "gamble net", text);
    }
    out << "Win sizes (a paid spin with all it led to, in total bets)\n";
    out << "  class               rounds          share     return\n";
    // The two percentages have different bases: share is of the paid spins, return is of the
    // credits staked. A rare class can therefore have a tiny share and a large return.
    for (int c = 0; c < kWinClasses; ++c) {
        const auto i = static_cast<std::size_t>(c);
        char line[128];
        std::snprintf(line, sizeof line, "  %-12s %15s %12s %10s\n", WinClassLabel(c).c_str(), Credits(s.classRounds[i]).c_str(),
                      Percent(s.rounds ? static_cast<double>(s.classRounds[i]) / static_cast<double>(s.rounds) : 0).c_str(),
                      Percent(s.totalBet ? static_cast<double>(s.classWin[i]) / static_cast<double>(s.totalBet) : 0).c_str());
        out << line;
    }
    out << "Paying lines by symbol and count (per 1,000 paid spins; free spins after the slash)\n";
    for (const LineHits& l : s.lines) {
        std::int64_t any = 0;
        // Index c stands for c + 1 matching symbols. Symbols that never paid are left out to keep
        // the table short.
        for (std::size_t c = 0; c < 5; ++c) any += l.base[c] + l.free[c];
        if (!any) continue;
        char line[256];
        // `at` is the length written so far, and each later piece is appended there. A row of
        // ordinary widths takes 98 characters, well inside the buffer; check that again if columns
        // are added.
        int at = std::snprintf(line, sizeof line, "  %-12s", l.symbol.c_str());
        for (std::size_t c = 1; c < 5; ++c) {
            // Base and free-spin hits are both scaled by paid spins, so the two figures can be
            // added: 5 hits in 20,000 paid spins show as 0.250.
            const double per = s.rounds ? 1000.0 / static_cast<double>(s.rounds) : 0;
            // The format is %zu followed by a literal x, giving "3x" for c = 2.
            at += std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), " %zux %8.3f/%-8.3f", c + 1,
                                static_cast<double>(l.base[c]) * per, static_cast<double>(l.free[c]) * per);
        }
        out << line << "\n";
    }
    // Printed only when one of the counts is not zero, so a normal run ends with the table above.
    if (s.fractional || s.jackpotRefused)
        out << "Warnings: " << s.fractional << " balance changes not in whole credits, " << s.jackpotRefused
            << " jackpot requests refused\n";
}

}  // namespace slots::sim
