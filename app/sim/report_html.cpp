// The report as an HTML page: the figures in tables, the return's path and the win sizes in
// inline SVG charts.
#include <cmath>
#include <cstdio>
#include <ostream>

#include "app/sim/report.h"
#include "app/sim/svg.h"
#include "core/pay_data.h"
#include "platform/format.h"

namespace slots::sim {

namespace {

// Writes a run as one self-contained page, with its styles and SVG charts inline. WriteHtml takes
// its figures from Summarise, as the text report does, and streams the sections in reading order.
// ReturnChart thins the recorded curve to about kMaxPoints points and draws it against a
// confidence band built from the final figures. The win-size charts are filled while their table
// is written, so bars and rows come from the same values.
constexpr std::size_t kMaxPoints = 600;

std::string Pct(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f %%", v * 100);
    return buf;
}

std::string Credits(std::int64_t v) { return platform::FormatMoney(static_cast<double>(v)); }

// Escapes both cells, so pass plain text: markup given here would show up literally on the page.
std::string Tr(const std::string& a, const std::string& b) {
    return "<tr><th>" + svg::Escape(a) + "</th><td>" + svg::Escape(b) + "</td></tr>\n";
}

// The band is two separate series, an upper and a lower edge, that share their x values. Both are
// built from the final return and sd, not from those at each point, so the band shows how far the
// path could be expected to stray at that number of spins.
std::string ReturnChart(const Stats& s, const Summary& r) {
    svg::Series path{"return so far", "#3b6fb6", {}, {}, false};
    svg::Series hi{"95 % band around the final return", "#c0504d", {}, {}, true};
    svg::Series lo{"", "#c0504d", {}, {}, true};
    const std::size_t n = s.curve.size();
    // Rounds up so that the stride never leaves too many points: 1,500 points give (1500 + 599) /
    // 600 = 3, so 500 are drawn. Rounding down would give 2 and draw 750.
    const std::size_t step = n > kMaxPoints ? (n + kMaxPoints - 1) / kMaxPoints : 1;
    auto add = [&](const CurvePoint& p) {
        // A point with nothing staked has no return to plot. The points that pass also need a
        // round count above zero, since the band divides by its square root.
        if (p.bet <= 0) return;
        const double x = static_cast<double>(p.rounds);
        path.x.push_back(x);
        path.y.push_back(100.0 * static_cast<double>(p.win) / static_cast<double>(p.bet));
        // In percentage points: with sd 5 the half width is 9.8 at 10,000 spins and 0.98 at
        // 1,000,000.
        const double half = 100.0 * 1.96 * r.sd / std::sqrt(x);
        hi.x.push_back(x);
        hi.y.push_back(100.0 * r.rtp + half);
        lo.x.push_back(x);
        lo.y.push_back(100.0 * r.rtp - half);
    };
    for (std::size_t i = 0; i < n; i += step) add(s.curve[i]);
    // The stride can step over the last point: with 1,500 points and a step of 3 it stops at 1497,
    // and 1499 is added here. The test on n comes first because n - 1 would wrap around for an
    // empty curve.
    if (n > 0 && (n - 1) % step != 0) add(s.curve[n - 1]);  // the run's end is always shown
    // Keep the band from flattening the path: start it where it is within 50 points of the return.
    while (!hi.x.empty() && hi.y.front() - 100.0 * r.rtp > 50) {
        // All four vectors lose their front together, or the edges would no longer match their x
        // values. The half width falls as spins grow, so trimming from the front is enough: with
        // sd 5 it drops points below about 385 spins. The path itself keeps its early points.
        hi.x.erase(hi.x.begin());
        hi.y.erase(hi.y.begin());
        lo.x.erase(lo.x.begin());
        lo.y.erase(lo.y.begin());
    }
    svg::LineChart chart{"Return to player over the run", "paid spins (log scale)", "return (%)", true, {path, hi, lo}};
    return chart.Render();
}

}  // namespace

void WriteHtml(std::ostream& out, const Options& o, const Stats& s) {
    const Summary r = Summarise(s);
    out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << svg::Escape(o.machine)
        << " math report</title>\n<style>body{font-family:sans-serif;margin:24px;max-width:820px}"
           "table{border-collapse:collapse;margin:8px 0 20px}th,td{border:1px solid #ccc;padding:3px 10px;"
           "text-align:left}td.n{text-align:right}</style></head><body>\n";
    out << "<h1>" << svg::Escape(o.machine) << ": math report</h1>\n";
    out << "<p>Seed " << o.seed << ", bet step " << o.betStep << " (" << PayData::betline[o.betStep] << " a line), "
        << o.lines << " lines, spin count from " << o.totalSpin << ", "
        << (o.gamble.empty() ? "no gamble" : svg::Escape("gamble " + o.gamble + " for " + std::to_string(o.gambleRounds) + " card(s)"))
        << ".</p>\n<table>\n";
    out << Tr("Paid spins", Credits(r.spins)) << Tr("Free spins", Credits(r.freeSpins))
        << Tr("Total bet", Credits(r.totalBet)) << Tr("Total win", Credits(r.totalWin))
        << Tr("Return to player", Pct(r.rtp) + " (95 % CI " + Pct(r.ciLow) + " to " + Pct(r.ciHigh) + ")")
        << Tr("Hit frequency", Pct(r.hitFrequency));
    // Reused for several cells below. That works because each text is copied into a string or the
    // stream before the next snprintf overwrites it.
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.2f (sd %.3f total bets a spin)", r.volatility, r.sd);
    out << Tr("Volatility index", buf);
    std::snprintf(buf, sizeof buf, "%.2f total bets", r.maxWin);
    out << Tr("Largest win", buf)
        << Tr("Balance", "started at " + Credits(s.startBalance) + "; " + Credits(s.topUps) + " top-ups, " +
                             Credits(s.topUpCredits) + " credits")
        << "</table>\n";

    out << "<h2>Return by source</h2>\n<table><tr><th>source</th><th>credits won</th><th>return</th></tr>\n";
    // The rows are written by hand because Tr makes only two cells. The return column is each
    // source's win over the total bet, not its part of the total win.
    for (int i = 0; i < kSources; ++i) {
        const auto k = static_cast<std::size_t>(i);
        out << "<tr><td>" << SourceName(static_cast<Source>(i)) << "</td><td class=\"n\">" << Credits(s.win[k])
            << "</td><td class=\"n\">" << Pct(r.share[k]) << "</td></tr>\n";
    }
    out << "</table>\n<h2>Features</h2>\n<table><tr><th>feature</th><th>count</th><th>frequency</th></tr>\n";
    const std::pair<const char*, std::int64_t> features[] = {{"free-spin awards", s.freeSpinAwards},
                                                             {"retriggers", s.retriggers},
                                                             {"boosters", s.boosters},
                                                             {"bonus features", s.bonusFeatures},
                                                             {"five-wild lines", s.fiveWildLines}};
    // Frequencies are counted against paid spins even for events that happen during free spins,
    // such as retriggers.
    for (auto [name, count] : features)
        out << "<tr><td>" << name << "</td><td class=\"n\">" << Credits(count) << "</td><td>"
            << OneIn(count, s.rounds) << " paid spins</td></tr>\n";
    out << "</table>\n";

    out << "<h2>Paying lines</h2>\n<p>Lines paid per 1,000 paid spins, by symbol and count: in paid spins / "
           "in free spins.</p>\n<table><tr><th>symbol</th><th>pays</th><th>2</th><th>3</th><th>4</th><th>5</th></tr>\n";
    // Shared by both columns of hits, and 0 for an empty run so that the cells read 0.000.
    const double per = s.rounds ? 1000.0 / static_cast<double>(s.rounds) : 0;
    // Unlike the text report, symbols without a hit keep their row, so their pays can still be
    // looked up.
    for (const LineHits& l : s.lines) {
        std::string pays;
        for (int p : l.pays) {
            if (!pays.empty()) pays += ' ';
            pays += std::to_string(p);
        }
        out << "<tr><td>" << svg::Escape(l.symbol) << "</td><td>" << pays << "</td>";
        // Starts at index 1, two matching symbols, to give the four cells under the headings 2 to
        // 5. Change the headings and this loop together.
        for (std::size_t c = 1; c < 5; ++c) {
            std::snprintf(buf, sizeof buf, "%.3f / %.3f", static_cast<double>(l.base[c]) * per,
                          static_cast<double>(l.free[c]) * per);
            out << "<td class=\"n\">" << buf << "</td>";
        }
        out << "</tr>\n";
    }
    out << "</table>\n";

    out << "<h2>The return over the run</h2>\n" << ReturnChart(s, r);
    out << "<h2>Win sizes</h2>\n<p>A round is a paid spin with everything it led to; its win in total bets.</p>\n";
    // The two charts use different units: the first gets plain fractions, the second percentages.
    // A class with 30 of 1,000 rounds is passed as 0.03, though its table cell reads 3.00 %.
    svg::BarChart rounds{"Share of rounds by win size (log scale)", "share of rounds", {}, {}, true};
    svg::BarChart share{"Return by win size", "return (% of the total bet)", {}, {}, false, "#4f9a59"};
    out << "<table><tr><th>win (total bets)</th><th>rounds</th><th>share</th><th>return</th></tr>\n";
    for (int c = 0; c < kWinClasses; ++c) {
        const auto k = static_cast<std::size_t>(c);
        // Share counts rounds and return counts credits, so each has its own divisor and its own
        // guard against an empty run.
        const double frac = s.rounds ? static_cast<double>(s.classRounds[k]) / static_cast<double>(s.rounds) : 0;
        const double ret = s.totalBet ? static_cast<double>(s.classWin[k]) / static_cast<double>(s.totalBet) : 0;
        rounds.labels.push_back(WinClassLabel(c));
        rounds.values.push_back(frac);
        share.labels.push_back(WinClassLabel(c));
        share.values.push_back(100 * ret);
        out << "<tr><td>" << WinClassLabel(c) << "</td><td class=\"n\">" << Credits(s.classRounds[k])
            << "</td><td class=\"n\">" << Pct(frac) << "</td><td class=\"n\">" << Pct(ret) << "</td></tr>\n";
    }
    // The charts come after the table because the loop above has to finish filling them before
    // they are rendered.
    out << "</table>\n" << rounds.Render() << share.Render() << "</body></html>\n";
}

}  // namespace slots::sim
