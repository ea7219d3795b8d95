// Settling a spin: every active payline is priced, the stake or a free spin is taken, the win
// is credited, and the presentation, the feature rules and the hand-back are scheduled.
#include "core/reel.h"
#include "core/slot_machine.h"
#include "platform/engine.h"

namespace slots {

namespace {
constexpr double kBigWinFloor = 10'000'000;
}

Tile* SlotMachine::Cell(int baseX, int baseY, int reel, int row) const {
    return lineList[static_cast<std::size_t>(baseX + reel)]->items[static_cast<std::size_t>(baseY + row)];
}

SlotMachine::Priced SlotMachine::PriceLine(int k, int baseX, int baseY) const {
    Priced p;
    int cells[5];
    for (int r = 0; r < 5; ++r) cells[r] = Cell(baseX, baseY, r, PayData::line[k][r])->GetTileType();
    const auto& pays = payTable->settingPays;
    auto payOf = [&](int symbol, int n) {
        const auto& list = pays[static_cast<std::size_t>(symbol)].tylePay;
        return n - 1 < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(n - 1)] : 0;
    };
    if (!keepCheck) {
        // The line symbol is the first that is not the wild (the wild itself on five wilds).
        int symbol = wildIndex;
        for (int c : cells)
            if (c != wildIndex) {
                symbol = c;
                break;
            }
        int m = 0;
        for (int r = 1; r < 5; ++r) {
            if (cells[r] == scatterIndex) break;
            if (cells[r] != symbol && cells[r] != wildIndex) break;
            ++m;
        }
        p.fiveWild = wildIndex >= 0 && cells[0] == wildIndex && cells[1] == wildIndex && cells[2] == wildIndex &&
                     cells[3] == wildIndex && cells[4] == wildIndex;
        if (m >= 1 && symbol >= 0) {
            const int pay = payOf(symbol, m + 1);
            if (pay >= 1) {
                p.pay = pay;
                p.count = m + 1;
                p.symbol = symbol;
            }
        }
        return p;
    }
    // A boosted spin pays the boost symbol it spread and the wild wherever they lie on the line.
    const int boost = boostOfSpin;
    if (boost < 0) return p;
    int n = 0;
    for (int c : cells) n += c == boost || c == wildIndex;
    p.fiveWild = boost == wildIndex && n == 5;
    if (n >= 2) {
        const int pay = payOf(boost, n);
        if (pay >= 1) {
            p.pay = pay;
            p.count = n;
            p.symbol = boost;
        }
    }
    return p;
}

void SlotMachine::FindMatch(int baseX, int baseY) {
    // The controls the spin locked take clicks again; the outcome lists start empty.
    for (platform::Button* b : disableWhenSpin)
        if (b) b->interactable = true;
    bingoList.clear();
    typeList.clear();
    countList.clear();
    // Census of the visible cells, row by row.
    int scatterCount = 0, totalBonus = 0, otherCount = 0;
    for (int row = 0; row < 3; ++row)
        for (int reel = 0; reel < 5; ++reel) {
            Tile* t = Cell(baseX, baseY, reel, row);
            const int k = t->GetTileType();
            if (k == scatterIndex) ++scatterCount;
            if (k == bonusIndex) ++totalBonus;
            if (k == otherIndex) {
                ++otherCount;
                tileOther = t;
            }
        }
    // Paylines.
    double lineTotal = 0;
    bool fiveWild = false;
    for (int k = 0; k < lanes && k < PayData::LineCount(); ++k) {
        const Priced p = PriceLine(k, baseX, baseY);
        fiveWild |= p.fiveWild;
        if (p.count == 0) continue;
        bingoList.push_back(k);
        typeList.push_back(p.symbol);
        countList.push_back(p.count);
        lineTotal += p.pay;
    }
    // Boosted marking: every boost or wild cell of every active line, for the whole display.
    if (keepCheck) {
        const float t = 0.5f * static_cast<float>(bingoList.size() + 1);
        for (int k = 0; k < lanes && k < PayData::LineCount(); ++k)
            for (int r = 0; r < 5; ++r) {
                Tile* cell = Cell(baseX, baseY, r, PayData::line[k][r]);
                if (cell->GetTileType() == boostOfSpin || cell->GetTileType() == wildIndex) cell->ShowChoice(t);
            }
    }
    // The stake of a paid spin is taken now, when the result is settled.
    const bool freeSpin = totalFreeSpins >= 1;
    if (!freeSpin) {
        SetMoney(money - totalBet, MoneyCause::Stake);
    } else {
        totalFreeSpins -= 1;
        SetFreeSpins(totalFreeSpins);
        if (totalFreeSpins < 1) {
            DisplayFreeSpins(false);
            showTotalWin = true;
        }
    }
    // The win: shown, kept as the last win and credited (also when it is 0).
    const double w = lineTotal * bet;
    SetWin(w);
    SetMoney(money + w, MoneyCause::LineWin);
    // Line display: each line alone in a boosted spin, all at once after 1 s otherwise.
    if (!bingoList.empty()) {
        isHighlight = true;
        if (keepCheck) LineByLineDisplay();
        else DelayAction(1.0f, [this] { AllLinesDisplay(); });
    }
    // The machine accepts the next spin 1 s after every settlement.
    DelayAction(1.0f, [this] { isInput = true; });
    // Feature rules: scatters, the other symbol, and the bonus check a second later.
    ScatterRule(scatterCount, baseX, baseY);
    const int boosters = otherCount >= 1 ? OtherRule() : 0;
    showChoiseCorotine.Stop();
    showChoiseCorotine = DelayAction(1.0f, [this, totalBonus, baseX, baseY] { BonusRule(totalBonus, baseX, baseY); });
    // Display decision: a big win or the end of a free-spin series takes over the hand-back.
    const bool displayDue = showTotalWin || (totalFreeSpins < 1 && !fiveWild && !bingoList.empty() &&
                                             lastWin > totalBet && lastWin >= kBigWinFloor);
    if (displayDue) {
        showWin = false;
        DelayAction(1.0f, [this, totalBonus] { BigWinDisplay(totalBonus); });
    }
    // Five wilds on a payline: the jackpot.
    if (fiveWild) JackpotRule();
    // A paid spin that started nothing else may be gambled in the risk game.
    plainSettlement = !freeSpin && scatterCount < 3 && !CheckBonus(totalBonus) && boosters == 0 && !fiveWild;
    // Hand-back, unless a display took it over: its delay grows with what the spin showed.
    if (displayDue) return;
    double d = 1;
    d += 4.0 * boosters;
    if (fiveWild) d += 2;
    if (!bingoList.empty()) d += PayData::timeShowChoise;
    if (scatterCount >= 3 && d <= 1) d += PayData::timeShowChoise;
    if (lastWin == 0 && scatterCount < 3 && otherCount == 0) d = 0;
    ScheduleHandBack(d, totalBonus);
}

void SlotMachine::ScheduleHandBack(double delay, int totalBonus) {
    autoSpinCorotine.Stop();
    autoSpinCorotine = DelayAction(static_cast<float>(delay), [this, totalBonus] {
        // A won bonus resumes play through the feature's close instead.
        if (!CheckBonus(totalBonus)) AutoSpin();
    });
}

}  // namespace slots
