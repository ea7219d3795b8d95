// The monkey's checks: the ledger by cause, the stored state, experience along the curve, and a
// way to play on.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/qa/qa_monkey_impl.h"
#include "features/credit_offer.h"
#include "features/reality_check.h"
#include "features/wheel_controller.h"
#include "platform/format.h"
#include "platform/scene.h"
#include "progression/experience.h"
#include "screens/scene_find.h"

namespace slots::qa {

using platform::FormatGeneral;

namespace {

// The tolerance is relative to the larger amount and absolute below 1: two balances near 1,000,000
// may differ by 0.001, two near 0.5 by 1e-9. That absorbs the rounding a long sum of doubles
// gathers. A NaN on either side compares as not near.
bool Near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

// The finite test matters when a caller divides by a zero bet: 10 / 0 gives infinity, which equals
// its own floor and would otherwise pass as whole.
bool Whole(double v) { return std::isfinite(v) && v == std::floor(v); }

bool Accepts(const platform::GameObject* obj) {
    const auto* b = obj ? obj->GetComponent<platform::Button>() : nullptr;
    return b && b->Accepts();
}

}  // namespace

void Monkey::Break(const std::string& what) {
    ++stats_.breaks;
    Tell("break " + what);
    if (stats_.firstBreaks.size() < 10)
        stats_.firstBreaks.push_back("at " + FormatGeneral(std::round(engine_->time() * 100) / 100) + " s: " + what);
}

// Reads m_ as well as the ledger, so the machine must still exist when this runs. The balance kept
// here is the one StartChecks holds the next start against.
void Monkey::AddLedger(const CreditsLedger& ledger) {
    for (int i = 0; i < kMoneyCauses; ++i) {
        ledgerSoFar_.totals[i] += ledger.totals[i];
        ledgerSoFar_.counts[i] += ledger.counts[i];
    }
    lastMoney_ = m_->money;
}

void Monkey::StartChecks() {
    if (lastMoney_ >= 0 && !Near(m_->ledger.start, lastMoney_))
        Break("the machine started again with " + FormatGeneral(m_->ledger.start) + " credits, not the " +
              FormatGeneral(lastMoney_) + " it had");
    // The marks below belong to the machine that went; kept, they would show up as a jump in the
    // spin count. lastOfferAt_ is not among them, because the offer's interval runs on the wall
    // clock across scene loads.
    spin_ = {};
    lastTotalSpin_ = m_->totalSpin;
    lastFreeSpins_ = m_->totalFreeSpins;
    lastBooster_ = m_->timeCounter;
    bonusShown_ = false;
    lastInRisk_ = false;
    riskStake_ = 0;
    chestsTold_.assign(1, '-');
    riskTold_.assign(1, '-');
    jackpotPaid_.clear();
    topUpsDue_.clear();
    stuckSince_ = -1;
    Tell("start " + FormatGeneral(m_->money) + " " + std::to_string(m_->totalFreeSpins) + " " + std::to_string(m_->totalSpin));
    // A spin the restart plays again is the one that was in flight: it counts no new spin, and
    // its stake is the one the last run owed.
    if (m_->ResumingSpin()) {
        // Without an open record Book would report the resumed spin's stake as one with no spin,
        // since OnSpinStarted runs only when the spin count changes.
        spin_.open = true;
        spin_.free = m_->totalFreeSpins > 0;
        spin_.totalBet = m_->totalBet;
        spin_.bet = m_->bet;
    }
    if (const Experience* x = FindInScene<Experience>()) {
        // This is the experience of the levels already completed: with 130 in all and 30 of it
        // inside level 2, the base is 100.
        expBase_ = static_cast<double>(x->allEXP - x->vCurrExp);
        expLevel0_ = x->vLevel;
        levelsDone_ = 0;
        levelsDoneTo_ = x->vLevel;
    }
    CheckState();
}

void Monkey::Observe() {
    HoldTold();
    // Entries are booked before the spin count is looked at, so a change recorded in this step
    // goes to the spin already open, not to one that starts in the same step. Clearing the list
    // afterwards keeps an entry from being booked twice.
    for (const CreditsLedger::Entry& e : m_->ledger.entries) Book(e);
    TellHeld();
    m_->ledger.entries.clear();
    const RealityCheck* reality = FindInScene<RealityCheck>();
    const bool realityShown = reality && reality->Showing();
    if (realityShown && !realityShown_) ++stats_.realityChecks;
    realityShown_ = realityShown;
    if (m_->totalSpin != lastTotalSpin_) {
        if (m_->totalSpin != lastTotalSpin_ + 1) Break("the spin count jumped by " + std::to_string(m_->totalSpin - lastTotalSpin_));
        lastTotalSpin_ = m_->totalSpin;
        OnSpinStarted();
        Tell("spin " + std::to_string(m_->totalSpin) + (spin_.free ? " free" : " paid"));
    }
    if (m_->totalFreeSpins > lastFreeSpins_) ++stats_.freeSpinAwards;
    if (m_->totalFreeSpins != lastFreeSpins_) Tell("free " + std::to_string(m_->totalFreeSpins));
    lastFreeSpins_ = m_->totalFreeSpins;
    if (m_->timeCounter > lastBooster_ + 1) ++stats_.boosters;
    lastBooster_ = m_->timeCounter;
    const platform::GameObject* bonus = m_->payTable ? m_->payTable->FeatureScreen(SymbolKind::Bonus) : nullptr;
    const bool shown = bonus && bonus->activeInHierarchy();
    if (shown && !bonusShown_) {
        ++stats_.bonusGames;
        // The two counters cover one opening of the bonus screen. Resetting them when it goes from
        // hidden to shown lets Book tell a second wheel reward or a seventh chest prize from those
        // of the next bonus game.
        wheelPays_ = chestPays_ = 0;
    }
    bonusShown_ = shown;
    if (m_->inRisk && !lastInRisk_) {
        ++stats_.riskGames;
        riskStake_ = m_->lastWin;  // the win at stake: the risk game shows nothing until it closes
    }
    lastInRisk_ = m_->inRisk;
    if (options_.tellFd >= 0) {
        // What the feature screens show, for the kill test to hold against what was written.
        if (std::string chests = ShownChests(); chests != chestsTold_) {
            chestsTold_ = std::move(chests);
            Tell("chests " + chestsTold_);
        }
        if (std::string risk = ShownRisk(); risk != riskTold_) {
            riskTold_ = std::move(risk);
            Tell("risk " + riskTold_);
        }
    }
    CheckState();
    CheckProgress();

    const double now = engine_->time();
    if (CanPlayOn()) {
        stuckSince_ = -1;
    } else if (stuckSince_ < 0) {
        // The wait is measured from the first step without a way to play on. With a limit of 120,
        // a wait begun at 1000 s breaks at the first step later than 1120 s; the mark is then
        // cleared, so a lasting standstill is reported once per limit and not at each step.
        stuckSince_ = now;
    } else {
        stats_.longestWait = std::max(stats_.longestWait, now - stuckSince_);
        if (now - stuckSince_ > options_.stuckLimit) {
            Break("stuck for " + FormatGeneral(std::round(now - stuckSince_)) + " s: input " +
                  (m_->isInput ? "on" : "off") + ", auto " + (m_->isAuto ? "on" : "off") + ", bonus " +
                  (m_->inBonus ? "on" : "off") + ", risk " + (m_->inRisk ? "on" : "off") + ", free spins " +
                  std::to_string(m_->totalFreeSpins));
            nextReload_ = now;  // start the machine again and play on
            stuckSince_ = -1;
        }
    }
}

void Monkey::OnSpinStarted() {
    // The old record must be judged before it is cleared. The new one copies the bets as the spin
    // starts, and Book measures the stake, line wins and scatter awards against these copies,
    // whatever the machine's bet becomes later.
    CloseSpin();
    spin_ = {};
    spin_.open = true;
    spin_.free = m_->totalFreeSpins > 0;
    spin_.totalBet = m_->totalBet;
    spin_.bet = m_->bet;
    ++stats_.spins;
    ++(spin_.free ? stats_.freeSpins : stats_.paidSpins);
}

void Monkey::CloseSpin() {
    if (!spin_.open) return;
    // A spin still rolling when the soak ends or the scene goes has not settled yet.
    const bool settled = spin_.stakes > 0 || spin_.lineWins > 0 || m_->isInput;
    // Free spins are left out because Book has already reported any stake they took.
    if (settled && !spin_.free && spin_.stakes != 1)
        Break("a paid spin of total bet " + FormatGeneral(spin_.totalBet) + " took " + std::to_string(spin_.stakes) + " stakes");
    spin_.open = false;
}

void Monkey::Book(const CreditsLedger::Entry& e) {
    const double d = e.delta;
    const std::string amount = FormatGeneral(d);
    Tell("credit " + amount + " " + ToString(e.cause));
    switch (e.cause) {
        case MoneyCause::Stake:
            if (!spin_.open) {
                Break("a stake of " + amount + " with no spin");
                break;
            }
            ++spin_.stakes;
            if (spin_.free) Break("a free spin took a stake of " + amount);
            if (d != -spin_.totalBet) Break("a stake of " + amount + " for a spin of total bet " + FormatGeneral(spin_.totalBet));
            break;
        case MoneyCause::LineWin:
            if (++spin_.lineWins > 1) Break("a spin paid its lines twice");
            // A win of 15 on a line bet of 5 gives 3 and passes; 12 gives 2.4 and breaks. The
            // negated comparison catches a NaN as well as zero and losses.
            if (!(d > 0) || !Whole(d / spin_.bet))
                Break("a line win of " + amount + " is not a whole number of line bets of " + FormatGeneral(spin_.bet));
            break;
        case MoneyCause::TwoScatter:
            if (++spin_.twoScatters > 1) Break("a spin paid two scatters twice");
            if (d != 2 * spin_.totalBet) Break("a two-scatter award of " + amount + " on a total bet of " + FormatGeneral(spin_.totalBet));
            break;
        case MoneyCause::Chest:
            // With a line bet of 5 and 20 active lines, a whole prize from 5 to 100 passes. The
            // bounds come from the machine's present bet and lines, not from the copies in spin_.
            if (!Whole(d) || d < m_->bet || d > m_->bet * m_->activePaylines)
                Break("a chest prize of " + amount + " outside " + FormatGeneral(m_->bet) + " to " +
                      FormatGeneral(m_->bet * m_->activePaylines));
            if (++chestPays_ > 6) Break("one chest game paid " + std::to_string(chestPays_) + " prizes");
            break;
        case MoneyCause::Wheel: {
            bool listed = false;
            if (const WheelController* w = FindInScene<WheelController>())
                for (const auto& r : w->wheelRewards) listed |= d == static_cast<double>(r.Reward);
            if (!listed) Break("a wheel reward of " + amount + " that the wheel does not hold");
            if (++wheelPays_ > 1) Break("one opening of the wheel paid " + std::to_string(wheelPays_) + " rewards");
            break;
        }
        case MoneyCause::Risk: {
            // A fair double-up: a loss takes the win back, a collect credits the pot less the
            // win (pots are the win times a power of two).
            const double w = riskStake_;
            // On a win of 50 a loss books -50, and a collect after three doublings books the pot
            // of 400 less the win: 350 = 50 * (8 - 1). The loop allows 1 to 12 doublings. A stake
            // of 0 fits neither case, so a risk entry without a recorded win breaks.
            bool ok = w > 0 && d == -w;
            for (int k = 1; k <= 12 && !ok; ++k) ok = w > 0 && Near(d, w * (std::ldexp(1.0, k) - 1));
            if (!ok) Break("a risk game paid " + amount + " on a stake of " + FormatGeneral(w));
            break;
        }
        case MoneyCause::Offer: {
            const std::int64_t now = engine_->WallClock();
            if (d != CreditOffer::kCredits) Break("the special offer paid " + amount);
            if (lastOfferAt_ >= 0 && now - lastOfferAt_ < CreditOffer::kInterval)
                Break("the special offer paid twice within " + std::to_string(now - lastOfferAt_) + " s");
            lastOfferAt_ = now;
            ++stats_.offers;
            break;
        }
        case MoneyCause::Jackpot: {
            ++stats_.jackpots;
            // Equal jackpots can wait side by side, and erasing by iterator takes out just one:
            // two answers of 500 cover two credits, and a third credit breaks.
            const auto it = jackpotPaid_.find(d);
            if (it == jackpotPaid_.end()) Break("a jackpot of " + amount + " that the server did not pay");
            else jackpotPaid_.erase(it);
            break;
        }
        case MoneyCause::DayReward: Break("a day reward of " + amount + " inside a machine"); break;
        case MoneyCause::Scene: {
            const auto it = std::find(topUpsDue_.begin(), topUpsDue_.end(), d);
            if (it == topUpsDue_.end()) Break("the balance changed by " + amount + " for no reason of the game's");
            else topUpsDue_.erase(it);
            break;
        }
    }
}

void Monkey::CheckState() {
    const double accounted = m_->ledger.start + m_->ledger.Sum();
    if (!Near(m_->money, accounted))
        Break("the balance is " + FormatGeneral(m_->money) + " but the ledger accounts for " + FormatGeneral(accounted));
    // The negated form lets a NaN balance break as well as a negative one.
    if (!(m_->money >= 0)) Break("the balance is " + FormatGeneral(m_->money));
    double stored = -1;
    if (!platform::ParseDouble(store_->GetString("mm", ""), stored) || !Near(stored, m_->money))
        Break("the stored balance \"" + store_->GetString("mm", "") + "\" is not the balance " + FormatGeneral(m_->money));
    if (m_->totalSpin != -1 && store_->GetInt("totalSpin", 0) != m_->totalSpin)
        Break("the stored spin count is not the machine's");
}

void Monkey::CheckProgress() {
    const Experience* x = FindInScene<Experience>();
    if (!x) return;
    while (levelsDoneTo_ < x->vLevel) levelsDone_ += x->Threshold(levelsDoneTo_++);
    // From a base of 100 and a level 2 threshold of 150, a total of 260 with 10 inside level 3
    // fits: 260 - 10 = 100 + 150. The loop above adds one threshold per level passed, so several
    // levels gained in one step are covered.
    if (static_cast<double>(x->allEXP - x->vCurrExp) != expBase_ + static_cast<double>(levelsDone_))
        Break("experience " + std::to_string(x->allEXP) + " with " + std::to_string(x->vCurrExp) + " in level " +
              std::to_string(x->vLevel) + " does not add up along the level curve");
    if (x->vCurrExp < 0) Break("negative experience inside the level");
    if (store_->GetInt("playerLevel", 1) != x->vLevel || store_->GetString("playerEXP", "0") != std::to_string(x->allEXP) ||
        store_->GetString("playerCurEXP", "0") != std::to_string(x->vCurrExp))
        Break("the stored level and experience are not the machine's");
}

// Outside the plain spin state, one accepting button on a listed screen is enough. A new screen
// that covers the reels has to join the list, or the time spent on it counts as being stuck.
bool Monkey::CanPlayOn() const {
    if (m_->isInput && !m_->inBonus && !m_->inRisk && (Accepts(m_->butSpin) || Accepts(m_->butAutoSpin))) return true;
    if (!m_->payTable) return false;
    // A feature screen, or the ranking or pay-table screen over the reels, with a control that
    // takes the pointer.
    const platform::Scene& scene = *engine_->scene();
    const platform::GameObject* screens[] = {m_->payTable->FeatureScreen(SymbolKind::Bonus),
                                             m_->payTable->FeatureScreen(SymbolKind::Wild),
                                             m_->ranking,
                                             scene.FindObject("PayTableScreen"),
                                             scene.FindObject("RealityCheckPanel"),
                                             scene.FindObject("HistoryScreen"),
                                             scene.FindObject("AutoPlayDialog")};
    for (const platform::GameObject* screen : screens) {
        if (!screen || !screen->activeInHierarchy()) continue;
        std::vector<platform::Button*> controls;
        screen->GetComponentsInChildren(controls, false);
        for (const platform::Button* b : controls)
            if (b->Accepts()) return true;
    }
    return false;
}

}  // namespace slots::qa
