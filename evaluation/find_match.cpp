// Settling a spin: every active payline is priced, the stake or a free spin is taken, the win
// is credited, and the presentation, the feature rules and the hand-back are scheduled.
#include "core/engine_random.h"
#include "core/reel.h"
#include "core/slot_machine.h"
#include "platform/engine.h"
#include "rules/settlement.h"

namespace slots {

SymbolCell* SlotMachine::Cell(int baseX, int baseY, int reel, int row) const {
    return reels[static_cast<std::size_t>(baseX + reel)]->items[static_cast<std::size_t>(baseY + row)];
}

rules::Grid SlotMachine::ShownGrid(int baseX, int baseY) const {
    rules::Grid g{};
    for (int reel = 0; reel < 5; ++reel)
        for (int row = 0; row < 3; ++row)
            g[static_cast<std::size_t>(reel)][static_cast<std::size_t>(row)] = Cell(baseX, baseY, reel, row)->GetSymbol();
    return g;
}

namespace {
// The settlement's balance changes and the session after it are saved together, once, when it
// is done: a kill can leave the spin before its settlement (and play it again) or after, never
// half settled.
class SettlementSave {
public:
    SettlementSave(bool& hold, std::function<void()> save) : hold_(hold), save_(std::move(save)) { hold_ = true; }
    ~SettlementSave() {
        hold_ = false;
        save_();
    }
    SettlementSave(const SettlementSave&) = delete;
    SettlementSave& operator=(const SettlementSave&) = delete;

private:
    bool& hold_;
    std::function<void()> save_;
};
}  // namespace

void SlotMachine::FindMatch(int baseX, int baseY) {
    const SettlementSave saveWhenDone(holdFlush_, [this] {
        spinSaved_ = false;
        SaveSession(true);
    });
    // The controls the spin locked take clicks again; the outcome lists start empty.
    for (platform::Button* b : disableWhenSpin)
        if (b) b->interactable = true;
    // The settlement the session decided as the spin started (the grid the reels show); a
    // grid the reels were given outside a spin is settled as it shows (rules/settlement.h).
    const bool decided = spinDecided_ && session.inFlight();
    spinDecided_ = false;
    boostDrawn_ = -1;
    if (decided) {
        wallet.Adopt(money, totalSpin, wallet.level());
        EngineRandom random(platform::Random());
        const rules::SettleResult result = session.Settle(wallet, random, platform::Engine::Current().time());
        if (result.firstAward) boostDrawn_ = result.boostSymbol;
    } else {
        outcome.priced = ShownGrid(baseX, baseY);
        outcome.settlement = rules::Settle(outcome.priced, symbols, {{betIndex, activePaylines}, totalFreeSpins, keepCheck, boostOfSpin});
    }
    const rules::Settlement& settled = outcome.settlement;
    const int scatterCount = settled.census.scatters, totalBonus = settled.census.bonuses;
    if (settled.census.others > 0) tileOther = Cell(baseX, baseY, settled.census.lastOther.reel, settled.census.lastOther.row);
    bingoList.clear();
    typeList.clear();
    countList.clear();
    winList.clear();
    for (const rules::PaidLine& line : settled.lines) {
        bingoList.push_back(line.payline);
        typeList.push_back(line.symbol);
        countList.push_back(line.count);
        winList.push_back(line.pay * bet);
    }
    // Boosted marking: every boost or wild cell of every active line, for the whole display.
    if (keepCheck) {
        const float t = 0.5f * static_cast<float>(bingoList.size() + 1);
        for (int k = 0; k < activePaylines && k < PayData::LineCount(); ++k)
            for (int r = 0; r < 5; ++r) {
                SymbolCell* cell = Cell(baseX, baseY, r, PayData::line[k][r]);
                if (cell->GetSymbol() == boostOfSpin || cell->GetSymbol() == wildIndex) cell->ShowChoice(t);
            }
    }
    // The stake of a paid spin is taken now, when the result is settled.
    if (history)
        history->BeginSpin(settled.freeSpin, activePaylines, bet, totalBet, money, platform::Engine::Current().WallClock());
    if (!settled.freeSpin) {
        SetMoney(money - settled.stake, MoneyCause::Stake);
    } else {
        totalFreeSpins -= 1;
        SetFreeSpins(totalFreeSpins);
        if (settled.seriesEnded) {
            DisplayFreeSpins(false);
            showTotalWin = true;
        }
    }
    // The win: shown, kept as the last win and credited (also when it is 0).
    SetWin(settled.lineWin);
    SetMoney(money + settled.lineWin, MoneyCause::LineWin);
    // Line display: each line alone in a boosted spin, all at once after 1 s otherwise.
    if (!bingoList.empty()) {
        isHighlight = true;
        if (keepCheck) LineByLineDisplay();
        else DelayAction(1.0f, [this] { AllLinesDisplay(); });
    }
    // The machine accepts the next spin 1 s after every settlement.
    DelayAction(1.0f, [this] { isInput = true; });
    // Feature rules: scatters, the other symbol, and the bonus check a second later.
    ScatterRule(settled, baseX, baseY);
    const int boosters = settled.booster ? OtherRule() : 0;
    showChoiceRoutine.Stop();
    // (Its arguments wait with the machine: the callback stays small enough to need no heap, and
    // only the check started last is pending.)
    pendingBonusCheck_ = {totalBonus, baseX, baseY};
    showChoiceRoutine = DelayAction(1.0f, [this] {
        BonusRule(pendingBonusCheck_.totalBonus, pendingBonusCheck_.baseX, pendingBonusCheck_.baseY);
    });
    // Display decision: a big win or the end of a free-spin series takes over the hand-back.
    const bool displayDue = showTotalWin || settled.bigWin;
    if (displayDue) {
        showWin = false;
        DelayAction(1.0f, [this, totalBonus] { BigWinDisplay(totalBonus); });
    }
    // A bonus game won is saved with the settlement: a restart before its screen opens opens it.
    bonusSaved_ = CheckBonus(totalBonus);
    if (bonusSaved_) {
        auto& store = platform::Settings();
        if (!store.GetString(savedKeys_.chestPicks).empty()) store.SetString(savedKeys_.chestPicks, "");
    }
    // Five wilds on a payline: the jackpot.
    if (settled.jackpot) JackpotRule();
    // A paid spin that started nothing else may be gambled in the risk game.
    plainSettlement = !settled.freeSpin && scatterCount < 3 && !CheckBonus(totalBonus) && boosters == 0 && !settled.jackpot;
    // The history and the autoplay dialog learn what the spin decided.
    if (history || onSettled) {
        SettledSpin& spin = settledSpin_;
        spin.grid = outcome.priced;
        spin.freeSpins = scatterCount >= 3;
        spin.bonus = CheckBonus(totalBonus);
        spin.booster = boosters > 0;
        spin.jackpot = settled.jackpot;
        spin.paylines.clear();
        for (const rules::PaidLine& line : settled.lines)
            spin.paylines.push_back({line.payline + 1, line.symbol, line.count, line.pay * bet});
        if (history) history->EndSpin(spin);
        if (onSettled) onSettled(settled.freeSpin, spin);
    }
    // Hand-back, unless a display took it over: its delay grows with what the spin showed.
    if (displayDue) return;
    double d = 1;
    d += 4.0 * boosters;
    if (settled.jackpot) d += 2;
    if (!bingoList.empty()) d += PayData::timeShowChoice;
    if (scatterCount >= 3 && d <= 1) d += PayData::timeShowChoice;
    if (lastWin == 0 && scatterCount < 3 && settled.census.others == 0) d = 0;
    ScheduleHandBack(d, totalBonus);
}

void SlotMachine::ScheduleHandBack(double delay, int totalBonus) {
    autoSpinRoutine.Stop();
    autoSpinRoutine = DelayAction(static_cast<float>(delay), [this, totalBonus] {
        // A won bonus resumes play through the feature's close instead.
        if (!CheckBonus(totalBonus)) AutoSpin();
    });
}

}  // namespace slots
