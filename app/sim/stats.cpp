/*
 * Books wins by round and by line, sorts rounds into size classes and merges the stats of
 * successive chunks. CloseRound turns a round's credits into a multiple of its stake, which feeds
 * the moments, the class tables and, at intervals, the curve. Append adds another chunk's totals
 * and shifts its curve points by what was there before, so chunks must be appended in order.
 */
#include "app/sim/stats.h"

#include <cstdio>
#include <numeric>

namespace slots::sim {

const char* SourceName(Source s) {
    switch (s) {
        case Source::Lines: return "line wins";
        case Source::FreeSpins: return "free spins";
        case Source::TwoScatter: return "two-scatter awards";
        case Source::Bonus: return "bonus game";
        case Source::Jackpot: return "jackpot";
        case Source::Gamble: return "gamble";
    }
    return "?";
}

const char* SourceKey(Source s) {
    switch (s) {
        case Source::Lines: return "lines";
        case Source::FreeSpins: return "freeSpins";
        case Source::TwoScatter: return "twoScatter";
        case Source::Bonus: return "bonus";
        case Source::Jackpot: return "jackpot";
        case Source::Gamble: return "gamble";
    }
    return "?";
}

// Finds the last edge not above x; class numbers are one higher than edge indices because class 0
// holds rounds that won nothing or less. For x = 3 the last edge reached is 2, at index 3, so the
// class is 4, which WinClassLabel prints as "2-5".
int WinClass(double x) {
    if (x <= 0) return 0;
    int c = 1;
    for (std::size_t i = 1; i < kWinEdges.size(); ++i)
        if (x >= kWinEdges[i]) c = static_cast<int>(i) + 1;
    return c;
}

std::string WinClassLabel(int cls) {
    if (cls == 0) return "0";
    char buf[48];
    const auto i = static_cast<std::size_t>(cls - 1);
    // The last class has no upper edge: class 11 gives index 10 and prints "1000+".
    if (i + 1 < kWinEdges.size()) std::snprintf(buf, sizeof buf, "%g-%g", kWinEdges[i], kWinEdges[i + 1]);
    else std::snprintf(buf, sizeof buf, "%g+", kWinEdges[i]);
    return buf;
}

// The 64-bit start value sets the type of the sum; a plain 0 would add up in int.
std::int64_t Stats::TotalWin() const { return std::accumulate(win.begin(), win.end(), std::int64_t{0}); }

void Stats::CloseRound(std::int64_t roundWin, std::int64_t bet, std::int64_t closed, std::int64_t curveStep) {
    // A win of 30 on a bet of 20 gives x = 1.5, adds 2.25 to the squares and falls in class 3. A
    // round without a stake counts as 0.
    const double x = bet > 0 ? static_cast<double>(roundWin) / static_cast<double>(bet) : 0.0;
    sumX += x;
    sumX2 += x * x;
    if (x > maxX) maxX = x;
    const auto cls = static_cast<std::size_t>(WinClass(x));
    ++classRounds[cls];
    classWin[cls] += roundWin;
    if (roundWin > 0) ++winningRounds;
    // The stake of the next round is not booked yet: the totals are those of this round.
    if (closed % curveStep == 0) curve.push_back({closed, totalBet, TotalWin()});
}

void Stats::CountLine(int symbol, int count, bool freeSpin) {
    // A negative symbol becomes a huge index here, so the bound check below rejects it too.
    const auto s = static_cast<std::size_t>(symbol);
    if (s >= lines.size() || count < 1 || count > 5) return;
    (freeSpin ? lines[s].free : lines[s].base)[static_cast<std::size_t>(count - 1)] += 1;
}

void Stats::Append(const Stats& n) {
    // Taken before the totals change: with 100 rounds already held, a point at round 50 of the
    // next chunk lands at 150.
    const CurvePoint base{rounds, totalBet, TotalWin()};
    rounds += n.rounds;
    freeSpins += n.freeSpins;
    totalBet += n.totalBet;
    for (int i = 0; i < kSources; ++i) win[static_cast<std::size_t>(i)] += n.win[static_cast<std::size_t>(i)];
    winningRounds += n.winningRounds;
    freeSpinAwards += n.freeSpinAwards;
    retriggers += n.retriggers;
    boosters += n.boosters;
    bonusFeatures += n.bonusFeatures;
    fiveWildLines += n.fiveWildLines;
    gambles += n.gambles;
    gambleBets += n.gambleBets;
    gambleStake += n.gambleStake;
    gameSeconds += n.gameSeconds;
    startBalance += n.startBalance;
    topUps += n.topUps;
    topUpCredits += n.topUpCredits;
    jackpotRefused += n.jackpotRefused;
    fractional += n.fractional;
    sumX += n.sumX;
    sumX2 += n.sumX2;
    if (n.maxX > maxX) maxX = n.maxX;
    for (int i = 0; i < kWinClasses; ++i) {
        classRounds[static_cast<std::size_t>(i)] += n.classRounds[static_cast<std::size_t>(i)];
        classWin[static_cast<std::size_t>(i)] += n.classWin[static_cast<std::size_t>(i)];
    }
    for (const CurvePoint& p : n.curve) curve.push_back({base.rounds + p.rounds, base.bet + p.bet, base.win + p.win});
    // The first chunk brings the symbol names and pays along with its counts; later ones add
    // counts by position, so they need the same symbol order.
    if (lines.empty()) {
        lines = n.lines;
    } else {
        for (std::size_t s = 0; s < lines.size() && s < n.lines.size(); ++s)
            for (std::size_t c = 0; c < 5; ++c) {
                lines[s].base[c] += n.lines[s].base[c];
                lines[s].free[c] += n.lines[s].free[c];
            }
    }
}

}  // namespace slots::sim
