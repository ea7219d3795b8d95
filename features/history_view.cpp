/*
 * Shows a machine's past rounds from a list taken when the screen opens. Open fills rounds_ and
 * every move between rounds goes through Show, which clamps the index and rewrites all labels,
 * cells and buttons. Rounds added to the history meanwhile appear only after the next Open.
 * Whether the screen is open is not stored here but read from the panel's last trigger.
 */
#include "features/history_view.h"

#include <ctime>

#include "core/slot_machine.h"
#include "platform/engine.h"
#include "platform/format.h"

namespace slots {

using platform::FormatMoney;

std::string HistoryView::TimeText(std::int64_t secondsSince1970) {
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm tm{};
    // Fills the caller's own struct, unlike gmtime, whose result lives in shared static storage.
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return buf;
}

std::string HistoryView::SymbolName(int symbol) const {
    const PayTable* table = machine ? machine->payTable : nullptr;
    if (!table || symbol < 0 || symbol >= static_cast<int>(table->settingPays.size())) return "?";
    return table->settingPays[static_cast<std::size_t>(symbol)].name;
}

void HistoryView::Open() {
    // Without a machine or a history the list becomes empty, and Show(0) then puts up the
    // no-rounds message.
    rounds_ = machine && machine->history ? machine->history->Newest() : std::vector<RoundRecord>{};
    if (panel) panel->SetTrigger("Show");
    Show(0);
}

void HistoryView::Close() {
    // Hide is sent only after a Show, so closing twice does not trigger it again.
    if (panel && IsOpen()) panel->SetTrigger("Hide");
}

bool HistoryView::IsOpen() const { return panel && panel->lastTrigger() == "Show"; }

void HistoryView::Update() {
    auto& input = platform::Engine::Current().input;
    if (!input.GetKeyDown("H")) return;
    // Closing works at any time, but opening needs a machine that accepts input and is not in a
    // feature.
    if (IsOpen()) Close();
    else if (machine && machine->isInput && !machine->InFeature()) Open();
}

void HistoryView::Show(int index) {
    const int n = roundCount();
    // The empty list is handled apart because std::clamp with an upper bound of -1 would be
    // undefined.
    index_ = n == 0 ? 0 : std::clamp(index, 0, n - 1);
    if (newer) newer->interactable = index_ > 0;
    if (older) older->interactable = index_ + 1 < n;
    auto set = [](platform::Text* label, const std::string& text) {
        if (label) label->text = text;
    };
    if (n == 0) {
        set(position, "NO ROUNDS PLAYED ON THIS MACHINE YET");
        for (platform::Text* t : {summary, paylines, wins, balance, series}) set(t, "");
        for (platform::Image* cell : cells)
            if (cell) cell->gameObject()->SetActive(false);
        return;
    }
    const RoundRecord& r = rounds_[static_cast<std::size_t>(index_)];
    set(position, "ROUND " + std::to_string(index_ + 1) + " OF " + std::to_string(n) + " (NEWEST FIRST)");
    set(summary, TimeText(r.time) + "\nLINES " + std::to_string(r.lines) + "   LINE BET " + FormatMoney(r.lineBet) +
                     "   TOTAL BET " + FormatMoney(r.totalBet));
    for (std::size_t i = 0; i < cells.size() && i < 15; ++i) {
        if (!cells[i]) continue;
        // Cells run reel by reel with three rows each: cell 7 is grid[2][1], the middle row of the
        // third reel.
        const int symbol = r.grid[i / 3][i % 3];
        const PayTable* table = machine ? machine->payTable : nullptr;
        const bool known = table && symbol >= 0 && symbol < static_cast<int>(table->settingPays.size());
        // Set for every round, which also brings back cells that an empty list or an unknown
        // symbol had hidden.
        cells[i]->gameObject()->SetActive(known);
        if (known) cells[i]->sprite = table->settingPays[static_cast<std::size_t>(symbol)].sprite;
    }
    std::string lines;
    for (const PaidLineRecord& l : r.paylines)
        lines += "LINE " + std::to_string(l.line) + ": " + std::to_string(l.count) + " x " + SymbolName(l.symbol) + "  " +
                 FormatMoney(l.win) + "\n";
    set(paylines, lines.empty() ? "NO PAYING LINE" : lines);
    std::string won;
    const std::pair<const char*, double> sources[] = {
        {"LINES", r.wins.lines},  {"TWO SCATTERS", r.wins.twoScatter}, {"FREE SPINS", r.wins.freeSpins},
        {"CHESTS", r.wins.chest}, {"WHEEL", r.wins.wheel},             {"RISK GAME", r.wins.risk},
        {"JACKPOT", r.wins.jackpot}};
    // Tests for non-zero rather than positive, so a negative amount is listed too.
    for (auto [name, value] : sources)
        if (value != 0) won += std::string(name) + " " + FormatMoney(value) + "\n";
    std::string features;
    for (const std::string& f : r.features) {
        // Every name other than the three tested reads JACKPOT, so a new kind of feature needs its
        // own case here.
        const char* shown = f == "freeSpins" ? "FREE SPINS" : f == "bonus" ? "BONUS GAME" : f == "booster" ? "BOOSTER" : "JACKPOT";
        features += (features.empty() ? "STARTED: " : ", ") + std::string(shown);
    }
    set(wins, (won.empty() ? std::string("NO WIN\n") : won) + features);
    set(balance, "BEFORE " + FormatMoney(r.before) + "   AFTER " + FormatMoney(r.after));
    // The series in rows of four: each free spin's number and its win.
    std::string spins;
    if (!r.series.empty()) spins = std::to_string(r.series.size()) + " FREE SPINS:";
    for (std::size_t i = 0; i < r.series.size(); ++i) {
        const RoundRecord& s = r.series[i];
        // A row starts at i = 0, 4, 8 and so on; the break at 0 also separates the first row from
        // the heading.
        spins += std::string(i % 4 == 0 ? "\n" : "   ") + std::to_string(i + 1) + ": " +
                 FormatMoney(s.wins.lines + s.wins.twoScatter);
    }
    set(series, spins);
}

}  // namespace slots
