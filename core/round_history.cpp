/*
 * Keeps one machine's open round in memory and writes it whole, as JSON text, to the round store
 * under the round's number. BeginSpin opens a round or adds a free spin to its series, Credit
 * books balance changes by cause, and EndSpin fills in the settled result and saves; credits that
 * come after it save by themselves. Newest goes the other way, parsing stored text back into
 * records. Records of finished series are recycled through spare_, so that their lists keep their
 * memory.
 */
#include "core/round_history.h"

#include "core/slot_machine.h"
#include "platform/engine.h"
#include "platform/json.h"
#include "rules/paylines.h"

namespace slots {

using platform::Json;

namespace {

Json Number(double v) { return Json::MakeNumber(v); }

// A missing or non-numeric member clears *ok and reads as 0. The flag is never set back to true
// here, so a caller can read many members and test it once at the end.
double NumberOf(const Json& j, std::string_view key, bool* ok) {
    const Json* v = j.Find(key);
    if (!v || !v->isNumber()) {
        *ok = false;
        return 0;
    }
    return v->asNumber();
}

}  // namespace

// The member order here is the order AppendJson writes by hand; a member added, renamed or moved
// in one must change in the other too.
Json RoundRecord::ToJson() const {
    std::vector<Json> reels;
    for (const auto& reel : grid) reels.push_back(Json::MakeArray({Number(reel[0]), Number(reel[1]), Number(reel[2])}));
    std::vector<Json> lineList;
    for (const PaidLineRecord& l : paylines)
        lineList.push_back(Json::MakeObject(
            {{"line", Number(l.line)}, {"symbol", Number(l.symbol)}, {"count", Number(l.count)}, {"win", Number(l.win)}}));
    std::vector<Json> featureList;
    for (const std::string& f : features) featureList.push_back(Json::MakeString(f));
    std::vector<std::pair<std::string, Json>> members = {
        {"time", Number(static_cast<double>(time))},
        {"lines", Number(lines)},
        {"lineBet", Number(lineBet)},
        {"totalBet", Number(totalBet)},
        {"grid", Json::MakeArray(std::move(reels))},
        {"paylines", Json::MakeArray(std::move(lineList))},
        {"wins", Json::MakeObject({{"lines", Number(wins.lines)},
                                   {"twoScatter", Number(wins.twoScatter)},
                                   {"freeSpins", Number(wins.freeSpins)},
                                   {"chest", Number(wins.chest)},
                                   {"wheel", Number(wins.wheel)},
                                   {"risk", Number(wins.risk)},
                                   {"jackpot", Number(wins.jackpot)}})},
        {"before", Number(before)},
        {"after", Number(after)},
        {"features", Json::MakeArray(std::move(featureList))}};
    // Left out when empty, so a spin without a series has no "series" member; this also ends the
    // recursion.
    if (!series.empty()) {
        std::vector<Json> spins;
        for (const RoundRecord& s : series) spins.push_back(s.ToJson());
        members.emplace_back("series", Json::MakeArray(std::move(spins)));
    }
    return Json::MakeObject(std::move(members));
}

namespace {

// The key is written without escaping, so it must be plain text with no quotes or backslashes.
// Commas between members are the caller's job.
void AppendMember(std::string& out, const char* key, double v) {
    out += '"';
    out += key;
    out += "\":";
    platform::AppendJsonNumber(out, v);
}

}  // namespace

void RoundRecord::AppendJson(std::string& out) const {
    out += '{';
    AppendMember(out, "time", static_cast<double>(time));
    out += ',';
    AppendMember(out, "lines", lines);
    out += ',';
    AppendMember(out, "lineBet", lineBet);
    out += ',';
    AppendMember(out, "totalBet", totalBet);
    out += ",\"grid\":[";
    for (std::size_t reel = 0; reel < grid.size(); ++reel) {
        // A comma goes before every element but the first, so lists need no trimming at the end
        // and an empty one comes out as [].
        if (reel) out += ',';
        out += '[';
        for (std::size_t row = 0; row < 3; ++row) {
            if (row) out += ',';
            platform::AppendJsonNumber(out, grid[reel][row]);
        }
        out += ']';
    }
    out += "],\"paylines\":[";
    for (std::size_t i = 0; i < paylines.size(); ++i) {
        const PaidLineRecord& l = paylines[i];
        if (i) out += ',';
        out += '{';
        AppendMember(out, "line", l.line);
        out += ',';
        AppendMember(out, "symbol", l.symbol);
        out += ',';
        AppendMember(out, "count", l.count);
        out += ',';
        AppendMember(out, "win", l.win);
        out += '}';
    }
    out += "],\"wins\":{";
    AppendMember(out, "lines", wins.lines);
    out += ',';
    AppendMember(out, "twoScatter", wins.twoScatter);
    out += ',';
    AppendMember(out, "freeSpins", wins.freeSpins);
    out += ',';
    AppendMember(out, "chest", wins.chest);
    out += ',';
    AppendMember(out, "wheel", wins.wheel);
    out += ',';
    AppendMember(out, "risk", wins.risk);
    out += ',';
    AppendMember(out, "jackpot", wins.jackpot);
    out += "},";
    AppendMember(out, "before", before);
    out += ',';
    AppendMember(out, "after", after);
    out += ",\"features\":[";
    for (std::size_t i = 0; i < features.size(); ++i) {
        if (i) out += ',';
        platform::AppendJsonString(out, features[i]);
    }
    out += ']';
    // Same condition as in ToJson, so both forms agree on when the member exists.
    if (!series.empty()) {
        out += ",\"series\":[";
        for (std::size_t i = 0; i < series.size(); ++i) {
            if (i) out += ',';
            series[i].AppendJson(out);
        }
        out += ']';
    }
    out += '}';
}

// Reads strictly: a wrong shape or a missing number anywhere rejects the whole record rather than
// giving a partial round. The one member that may be absent is "series".
std::optional<RoundRecord> RoundRecord::FromJson(const Json& j) {
    if (!j.isObject()) return std::nullopt;
    bool ok = true;
    RoundRecord r;
    // The number passes through a double, which holds whole seconds exactly up to 2^53.
    r.time = static_cast<std::int64_t>(NumberOf(j, "time", &ok));
    r.lines = static_cast<int>(NumberOf(j, "lines", &ok));
    r.lineBet = NumberOf(j, "lineBet", &ok);
    r.totalBet = NumberOf(j, "totalBet", &ok);
    r.before = NumberOf(j, "before", &ok);
    r.after = NumberOf(j, "after", &ok);
    const Json* grid = j.Find("grid");
    // The sizes are checked before indexing because the target grid is a fixed 5 by 3 array.
    if (!grid || !grid->isArray() || grid->size() != 5) return std::nullopt;
    for (std::size_t reel = 0; reel < 5; ++reel) {
        const Json& cells = (*grid)[reel];
        if (!cells.isArray() || cells.size() != 3) return std::nullopt;
        for (std::size_t row = 0; row < 3; ++row) {
            if (!cells[row].isNumber()) return std::nullopt;
            r.grid[reel][row] = static_cast<int>(cells[row].asNumber());
        }
    }
    const Json* lines = j.Find("paylines");
    if (!lines || !lines->isArray()) return std::nullopt;
    for (const Json& l : lines->items()) {
        PaidLineRecord p;
        p.line = static_cast<int>(NumberOf(l, "line", &ok));
        p.symbol = static_cast<int>(NumberOf(l, "symbol", &ok));
        p.count = static_cast<int>(NumberOf(l, "count", &ok));
        p.win = NumberOf(l, "win", &ok);
        r.paylines.push_back(p);
    }
    const Json* wins = j.Find("wins");
    if (!wins || !wins->isObject()) return std::nullopt;
    // These values fill WinsBySource by position, so they must follow the order of its fields; two
    // swapped entries would still compile and credit the wrong source.
    r.wins = {NumberOf(*wins, "lines", &ok), NumberOf(*wins, "twoScatter", &ok), NumberOf(*wins, "freeSpins", &ok),
              NumberOf(*wins, "chest", &ok), NumberOf(*wins, "wheel", &ok),      NumberOf(*wins, "risk", &ok),
              NumberOf(*wins, "jackpot", &ok)};
    const Json* features = j.Find("features");
    if (!features || !features->isArray()) return std::nullopt;
    for (const Json& f : features->items()) {
        if (!f.isString()) return std::nullopt;
        r.features.push_back(f.asString());
    }
    if (const Json* series = j.Find("series")) {
        if (!series->isArray()) return std::nullopt;
        for (const Json& s : series->items()) {
            // A series spin is read by the same rules as a round, and one unreadable spin rejects
            // the round that holds it.
            auto spin = FromJson(s);
            if (!spin) return std::nullopt;
            r.series.push_back(std::move(*spin));
        }
    }
    // Covers all the NumberOf calls above, whose failures have so far only cleared the flag.
    if (!ok) return std::nullopt;
    return r;
}

namespace {
// Room a spin's record keeps, so that settling a spin into it allocates nothing.
constexpr std::size_t kFeatureRoom = 4;  // free spins, bonus, booster, jackpot
constexpr std::size_t kSeriesRoom = 16;  // a series without retriggers fits

// The series list gets no room here: the constructor reserves it for round_ alone, as the spins
// inside a series are not given series of their own.
void MakeRoom(RoundRecord& r) {
    r.paylines.reserve(static_cast<std::size_t>(rules::kPaylines));
    r.features.reserve(kFeatureRoom);
}

// Starts `r` afresh for a new spin, keeping the room of its lists.
void Reuse(RoundRecord& r, std::int64_t time, int lines, double lineBet, double totalBet, double balance) {
    r.time = time;
    r.lines = lines;
    r.lineBet = lineBet;
    r.totalBet = totalBet;
    r.grid = {};
    // clear() keeps a vector's capacity, which is the point of reusing the record. The series is
    // not touched here; BeginSpin empties it for a new round.
    r.paylines.clear();
    r.wins = {};
    // Both start at the same balance, so a spin that changes nothing shows equal values; Credit
    // moves `after` from there.
    r.before = r.after = balance;
    r.features.clear();
}
}  // namespace

// The initialisers rely on machine_ being declared before number_, since its value is passed to
// LastNumber. Numbering goes on from the store: if the last number is 41, the next paid spin opens
// round 42.
RoundHistory::RoundHistory(platform::RoundStore& store, std::string machine)
    : store_(store), machine_(std::move(machine)), number_(store.LastNumber(machine_)) {
    text_.reserve(kTextRoom);  // a round's text grows with its prizes; saving it again keeps its room
    MakeRoom(round_);
    round_.series.reserve(kSeriesRoom);
    spare_.reserve(kSeriesRoom);
}

// The pointer may lead into the series vector, so it must not be kept across a BeginSpin, which
// can grow or empty that vector.
RoundRecord* RoundHistory::Spin() {
    if (!open_) return nullptr;
    return inSeries_ && !round_.series.empty() ? &round_.series.back() : &round_;
}

void RoundHistory::BeginSpin(bool freeSpin, int lines, double lineBet, double totalBet, double balance,
                             std::int64_t time) {
    if (freeSpin && open_) {
        // A spare record from an earlier series, or a new one with room of its own.
        if (spare_.empty()) {
            round_.series.emplace_back();
            MakeRoom(round_.series.back());
        } else {
            // Moving the record hands over its lists' memory; Reuse below then clears the old
            // contents.
            round_.series.push_back(std::move(spare_.back()));
            spare_.pop_back();
        }
        Reuse(round_.series.back(), time, lines, lineBet, totalBet, balance);
        inSeries_ = true;
    } else {
        // A free spin with no round of its own (none is open) is kept as a round by itself.
        // The last round's series spins wait as spares for the next series.
        for (RoundRecord& spin : round_.series) spare_.push_back(std::move(spin));
        // The spins left here are moved-from shells; the vector itself keeps its room for the next
        // series.
        round_.series.clear();
        Reuse(round_, time, lines, lineBet, totalBet, balance);
        open_ = true;
        inSeries_ = false;
        // Every later save of this round goes under this number, until the next round opens.
        ++number_;
    }
    // Holds back the saves in Credit until EndSpin has filled in the grid and lines.
    inSpin_ = true;
}

// Books the difference, which is negative for a stake. From 100, a stake of 10 leaves `after` at
// 90 and no win; a line win of 25 then adds 25 to wins.lines and sets `after` to 115.
void RoundHistory::Credit(double before, double after, MoneyCause cause) {
    const double delta = after - before;
    if (!open_ || delta == 0) return;
    RoundRecord& round = round_;
    RoundRecord* spin = Spin();
    // Outside a series `spin` is the round itself, so the test keeps the amount from being added
    // twice; inside one, both the round and the spin record it under the same source.
    auto add = [&](double WinsBySource::*source) {
        round.wins.*source += delta;
        if (spin != &round) spin->wins.*source += delta;
    };
    switch (cause) {
        case MoneyCause::Stake: break;
        case MoneyCause::LineWin:
            // In a series, a line win of 30 counts as 30 under freeSpins for the round but as 30
            // under lines for the spin, so the round keeps its own line win apart from what the
            // series brought.
            if (spin != &round) {
                round.wins.freeSpins += delta;
                spin->wins.lines += delta;
            } else {
                round.wins.lines += delta;
            }
            break;
        case MoneyCause::TwoScatter:
            if (spin != &round) {
                round.wins.freeSpins += delta;
                spin->wins.twoScatter += delta;
            } else {
                round.wins.twoScatter += delta;
            }
            break;
        case MoneyCause::Chest: add(&WinsBySource::chest); break;
        case MoneyCause::Wheel: add(&WinsBySource::wheel); break;
        case MoneyCause::Risk: add(&WinsBySource::risk); break;
        case MoneyCause::Jackpot: add(&WinsBySource::jackpot); break;
        // Credits from outside play (the special offer, the scene's own) belong to no round.
        case MoneyCause::Scene:
        case MoneyCause::Offer:
        // Returning here also skips the update of `after` and the save.
        case MoneyCause::DayReward: return;
    }
    round.after = after;
    spin->after = after;
    // A credit after EndSpin, such as a risk game's, has no later step to store it, so it is saved
    // at once. It still goes to the last spin begun.
    if (!inSpin_) Save();
}

void RoundHistory::EndSpin(const SettledSpin& settled) {
    RoundRecord* spin = Spin();
    // Nothing to settle when no round has been opened.
    if (!spin) return;
    spin->grid = settled.grid;
    spin->paylines = settled.paylines;
    // A reused record may be settled more than once, so the names are rebuilt from the flags
    // rather than added to.
    spin->features.clear();
    if (settled.freeSpins) spin->features.emplace_back("freeSpins");
    if (settled.bonus) spin->features.emplace_back("bonus");
    if (settled.booster) spin->features.emplace_back("booster");
    if (settled.jackpot) spin->features.emplace_back("jackpot");
    inSpin_ = false;
    Save();
}

// Writes the complete round each time, series included, so the stored text does not depend on
// earlier saves.
void RoundHistory::Save() {
    if (!open_) return;
    text_.clear();
    round_.AppendJson(text_);
    if (store_.Save(machine_, number_, text_)) return;
    // Reported once per history object; later saves are still attempted.
    if (!failedOnce_) platform::Log().Error("could not save the game history of " + machine_);
    failedOnce_ = true;
}

std::vector<RoundRecord> RoundHistory::Newest(int count) const {
    std::vector<RoundRecord> out;
    // The store applies the count before unreadable records are dropped, so fewer than `count`
    // rounds may come back even when older ones exist.
    for (const platform::StoredRound& stored : store_.Newest(machine_, count)) {
        auto json = Json::Parse(stored.record);
        if (!json) continue;
        if (auto round = RoundRecord::FromJson(*json)) out.push_back(std::move(*round));
    }
    return out;
}

}  // namespace slots
