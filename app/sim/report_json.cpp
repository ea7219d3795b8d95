// The report as JSON: the same figures as the text, with the counts they come from.
#include <nlohmann/json.hpp>

#include "app/sim/report.h"
#include "core/pay_data.h"

namespace slots::sim {

// Derived figures such as the return, its interval and the volatility come from Summarise, and raw
// counts are read straight from the stats. ordered_json keeps keys in insertion order, so the
// order of the assignments below is the order in the output.
std::string ToJson(const Options& o, const Stats& s) {
    using Json = nlohmann::ordered_json;
    const Summary r = Summarise(s);
    Json j;
    j["machine"] = o.machine;
    j["seed"] = o.seed;
    j["betStep"] = o.betStep;
    j["lines"] = o.lines;
    // betStep indexes the table with no range check here, so it must already be valid.
    j["lineBet"] = PayData::betline[o.betStep];
    j["totalSpinStart"] = o.totalSpin;
    // With no gamble the key is still written, as null.
    j["gamble"] = o.gamble.empty() ? Json(nullptr) : Json({{"bet", o.gamble}, {"cards", o.gambleRounds}});
    j["spins"] = r.spins;
    j["freeSpins"] = r.freeSpins;
    j["totalBet"] = r.totalBet;
    j["totalWin"] = r.totalWin;
    j["rtp"] = r.rtp;
    // Two plain numbers in braces become a JSON array, [low, high], not an object.
    j["rtpCI95"] = {r.ciLow, r.ciHigh};
    j["hitFrequency"] = r.hitFrequency;
    j["sdPerSpin"] = r.sd;
    j["volatilityIndex"] = r.volatility;
    j["largestWin"] = r.maxWin;
    Json sources;
    for (int i = 0; i < kSources; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The cast relies on the Source values running from 0 to kSources - 1, the same index that
        // win and share use.
        sources[SourceKey(static_cast<Source>(i))] = {{"win", s.win[k]}, {"rtp", r.share[k]}};
    }
    j["sources"] = sources;
    j["features"] = {{"freeSpinAwards", s.freeSpinAwards}, {"retriggers", s.retriggers},
                     {"boosters", s.boosters},            {"bonusFeatures", s.bonusFeatures},
                     {"fiveWildLines", s.fiveWildLines},   {"gambles", s.gambles},
                     {"gambleCards", s.gambleBets},        {"gambleStake", s.gambleStake}};
    j["gameSeconds"] = s.gameSeconds;
    j["balance"] = {{"start", s.startBalance}, {"topUps", s.topUps}, {"topUpCredits", s.topUpCredits}};
    Json classes = Json::array();
    for (int c = 0; c < kWinClasses; ++c) {
        const auto k = static_cast<std::size_t>(c);
        classes.push_back({{"class", WinClassLabel(c)}, {"rounds", s.classRounds[k]}, {"win", s.classWin[k]}});
    }
    j["winSizes"] = classes;
    // An explicit array prints as [] when there are no entries, where a default Json would print
    // null.
    Json lines = Json::array();
    for (const LineHits& l : s.lines)
        lines.push_back({{"symbol", l.symbol}, {"pays", l.pays}, {"paidSpins", l.base}, {"freeSpins", l.free}});
    j["lineHits"] = lines;
    j["warnings"] = {{"fractionalCredits", s.fractional}, {"jackpotRefused", s.jackpotRefused}};
    return j.dump(2);
}

}  // namespace slots::sim
