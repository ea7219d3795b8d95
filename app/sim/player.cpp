#include "app/sim/player.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/sim/jackpot_transport.h"
#include "content/scenes.h"
#include "core/pay_data.h"
#include "core/slot_machine.h"
#include "features/bonus_controller.h"
#include "features/poker_controller.h"
#include "features/wheel_controller.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "screens/scene_find.h"

namespace slots::sim {

namespace {

using platform::Button;

constexpr double kStartBets = 1000;  // the balance a chunk starts with, and each top-up, in total bets
constexpr double kFloorBets = 10;    // below this many total bets the balance is topped up
// Game time with nothing happening, or with no spin starting, after which the machine counts
// as stuck (a healthy machine starts a spin every few seconds, features take a minute at most).
constexpr std::int64_t kIdleLimitUs = 600'000'000;
constexpr std::int64_t kSpinLimitUs = 3'600'000'000;

class Player {
public:
    Player(const Options& o, const ChunkPlan& plan, std::atomic<std::int64_t>* progress, const Watcher& watch)
        : o_(o), plan_(plan), progress_(progress), watch_(watch), engine_(store_, ChunkSeed(o.seed, plan.index)) {}

    Stats Play() {
        SetUp();
        Observe();
        while (!Finished()) {
            Act();
            Step();
            Observe();
            if (watch_) watch_(engine_, *m_);
            if (!PlayOver()) playOverAt_ = -1;
            else if (playOverAt_ < 0) playOverAt_ = engine_.time();
        }
        CloseRound();
        // The game time of the play itself: the wait for the last reply from the server ends on
        // the next instant of the scene, whichever it is (a lamp's step, a coin's flight).
        stats_.gameSeconds = playOverAt_ >= 0 ? playOverAt_ : engine_.time();
        stats_.fiveWildLines = jackpot_->wins();
        stats_.jackpotRefused = jackpot_->refused();
        if (stats_.curve.empty() || stats_.curve.back().rounds != stats_.rounds)
            stats_.curve.push_back({stats_.rounds, stats_.totalBet, stats_.TotalWin()});
        return stats_;
    }

private:
    // ---- set-up ------------------------------------------------------------------------------

    void SetUp() {
        if (o_.presentationSeed != 0) engine_.presentation.Seed(ChunkSeed(o_.presentationSeed, plan_.index));
        stake_ = static_cast<double>(PayData::betline[o_.betStep]) * o_.lines;
        topUp_ = std::llround(stake_ * kStartBets);
        store_.SetString("mm", std::to_string(topUp_));
        store_.SetInt("totalSpin", ChunkTotalSpin(o_, plan_.index));
        // A simulated player plays on: no reality check holds the machine.
        store_.SetInt("realityCheckMinutes", 0);
        engine_.recording = false;
        engine_.device.SetIdentifier("simulator");
        auto transport = std::make_unique<JackpotTransport>();
        jackpot_ = transport.get();
        engine_.http.SetTransport(std::move(transport));
        content::RegisterScenes();
        if (!engine_.StartScene(o_.machine)) throw std::runtime_error("unknown machine: " + o_.machine);
        m_ = FindInScene<SlotMachine>();
        if (!m_ || !m_->payTable) throw std::runtime_error("the scene " + o_.machine + " holds no machine");
        engine_.scene()->tweens().SetSkipInBetween(!o_.tweenSteps);
        m_->ledger.keepEntries = true;  // read and cleared after every instant
        stats_.startBalance = std::llround(m_->money);
        for (const SettingPay& p : m_->payTable->settingPays) stats_.lines.push_back({p.name, p.pays, {}, {}});
        curveStep_ = CurveStep(o_);

        // The bet and the lines, through the machine's own controls.
        Button* plusBet = Control("PlusBet");
        for (int i = 0; i < PayData::BetSteps() && m_->betIndex != o_.betStep; ++i) plusBet->Click();
        Button* plusLine = Control("PlusLine");
        for (int i = 0; i < PayData::LineCount() && m_->activePaylines != o_.lines; ++i) plusLine->Click();
        if (m_->betIndex != o_.betStep || m_->activePaylines != o_.lines || m_->totalBet != stake_)
            throw std::runtime_error("the machine did not take the bet and lines asked for");

        spinButton_ = Control("butSpin");
        autoButton_ = Control("butAutoSpin");
        riskButton_ = m_->butRisk;
        if (platform::GameObject* screen = m_->payTable->FeatureScreen(SymbolKind::Bonus))
            bonusScreen_ = screen->GetComponent<platform::Animator>();
        for (int i = 1;; ++i) {
            platform::GameObject* chest = engine_.scene()->FindObject("Chest" + std::to_string(i));
            if (!chest) break;
            chests_.push_back(chest->GetComponent<Button>());
        }
        if (!o_.gamble.empty()) {
            static const std::pair<const char*, const char*> kBetButtons[] = {
                {"red", "BetRed"},       {"black", "BetBlack"}, {"diamonds", "BetDiamonds"},
                {"hearts", "BetHearts"}, {"spade", "BetSpade"}, {"clubs", "BetClubs"}};
            for (auto [bet, name] : kBetButtons)
                if (o_.gamble == bet) betButton_ = Control(name);
            collectButton_ = Control("Collect");
        }
        // Holding the spin button for two seconds turns auto mode on.
        if (!spinButton_->PointerDown()) throw std::runtime_error("the spin button does not take the pointer");
        holding_ = true;
        lastSpinUs_ = engine_.nowUs();
    }

    Button* Control(const std::string& name) {
        platform::GameObject* o = engine_.scene()->FindObject(name);
        Button* b = o ? o->GetComponent<Button>() : nullptr;
        if (!b) throw std::runtime_error("the scene " + o_.machine + " has no control " + name);
        return b;
    }

    // ---- watching the machine ----------------------------------------------------------------

    void Observe() {
        // Every spin reports its jackpot contribution as it starts (the first report is the
        // machine's start-up). A spin with no free spin left is a paid one.
        const std::int64_t started = jackpot_->contributions() - 1;
        while (spinsSeen_ < started) {
            ++spinsSeen_;
            lastSpinUs_ = engine_.nowUs();
            if (trace_)
                std::fprintf(stderr, "spin %.6f %s%s\n", engine_.time(), m_->totalFreeSpins == 0 ? "paid" : "free",
                             m_->session.state().boosterLeft > 0 ? " boosted" : "");
            if (m_->totalFreeSpins == 0) {
                // The last paid spin must have been settled: two spins rolling at once would
                // make every figure of this run wrong.
                if (stakes_ != paidStarted_)
                    throw std::runtime_error("two spins overlapped on " + o_.machine + " at game time " +
                                             std::to_string(engine_.time()) + " s (chunk " + std::to_string(plan_.index) + ")");
                ++paidStarted_;
                if (progress_) progress_->fetch_add(1, std::memory_order_relaxed);
            } else {
                ++stats_.freeSpins;
            }
        }
        for (const CreditsLedger::Entry& e : m_->ledger.entries) Book(e);
        m_->ledger.entries.clear();

        // Free spins only rise by awards of ten (the spin that wins one has used one first).
        const int freeSpins = m_->totalFreeSpins;
        if (const int rise = freeSpins - lastFreeSpins_; rise > 0) {
            for (int i = 0; i < (rise + PayData::totalFreeSpins - 1) / PayData::totalFreeSpins; ++i) {
                ++stats_.freeSpinAwards;
                if (roundAwards_ > 0) ++stats_.retriggers;
                ++roundAwards_;
            }
        }
        lastFreeSpins_ = freeSpins;
        if (m_->timeCounter > lastBooster_) ++stats_.boosters;
        lastBooster_ = m_->timeCounter;
        if (m_->inBonus && !lastInBonus_) ++stats_.bonusFeatures;
        lastInBonus_ = m_->inBonus;
    }

    void Book(const CreditsLedger::Entry& e) {
        const std::int64_t d = std::llround(e.delta);
        if (std::fabs(e.delta - static_cast<double>(d)) > 1e-6) ++stats_.fractional;
        switch (e.cause) {
            case MoneyCause::Stake:
                CloseRound();
                roundOpen_ = true;
                roundBet_ = -d;
                roundWin_ = 0;
                roundAwards_ = 0;
                stakeT_ = e.t;
                ++stakes_;
                ++stats_.rounds;
                stats_.totalBet += -d;
                break;
            case MoneyCause::LineWin:
                Win(e.t == stakeT_ ? Source::Lines : Source::FreeSpins, d);
                CountLines(e.t != stakeT_);
                break;
            case MoneyCause::TwoScatter: Win(e.t == stakeT_ ? Source::TwoScatter : Source::FreeSpins, d); break;
            case MoneyCause::Chest:
            case MoneyCause::Wheel: Win(Source::Bonus, d); break;
            case MoneyCause::Jackpot: Win(Source::Jackpot, d); break;
            case MoneyCause::Risk: Win(Source::Gamble, d); break;
            case MoneyCause::Scene:
            case MoneyCause::Offer:
            case MoneyCause::DayReward:
                // Only the player's own top-ups change the balance from outside the game (the
                // special offer, which it never takes, would count with them).
                ++stats_.topUps;
                stats_.topUpCredits += d;
                break;
        }
    }

    // The paying lines of the settlement that made this line win (its lists stand until the
    // next settlement, a second or more later).
    void CountLines(bool freeSpin) {
        for (std::size_t i = 0; i < m_->typeList.size() && i < m_->countList.size(); ++i)
            stats_.CountLine(m_->typeList[i], m_->countList[i], freeSpin);
    }

    void Win(Source s, std::int64_t d) {
        stats_.win[static_cast<std::size_t>(s)] += d;
        roundWin_ += d;
    }

    void CloseRound() {
        if (!roundOpen_) return;
        roundOpen_ = false;
        stats_.CloseRound(roundWin_, roundBet_, ++roundsClosed_, curveStep_);
    }

    // ---- playing -----------------------------------------------------------------------------

    bool BonusShown() const { return bonusScreen_ && bonusScreen_->lastTrigger() == "Show"; }

    void Act() {
        if (m_->money < stake_ * kFloorBets) m_->SetMoney(m_->money + static_cast<double>(topUp_), MoneyCause::Scene);
        if (holding_ && m_->isAuto) {
            spinButton_->PointerUp(true);  // the click that ends the hold starts nothing
            holding_ = false;
        }
        // Enough paid spins have started: auto mode off; free spins still play out.
        if (paidStarted_ >= plan_.spins && m_->isAuto && !holding_) autoButton_->Click();

        // The bonus screen, from its opening ("Show") to its close ("Hide"). The wheel's spin
        // button is clickable again for the screen's fade-out, so only an open screen counts.
        if (BonusShown()) {
            WheelController* wheel = FindInScene<WheelController>();
            if (wheel && wheel->spinBut && wheel->spinBut->Accepts()) wheel->spinBut->Click();
            BonusController* chests = FindInScene<BonusController>();
            if (chests && chests->game.picksLeft() > 0)
                for (Button* b : chests_)
                    if (b && b->Accepts()) {
                        b->Click();
                        break;
                    }
        }
        if (betButton_) Gamble();
    }

    void Gamble() {
        PokerController* poker = FindInScene<PokerController>();
        if (!poker) return;
        if (gambling_) {
            if (!m_->inRisk) {
                gambling_ = false;  // lost, or paid out by itself after six right guesses
            } else if (poker->allowBet) {
                if (gambleBets_ < o_.gambleRounds) {
                    if (betButton_->Click()) {
                        ++gambleBets_;
                        ++stats_.gambleBets;
                    }
                } else {
                    collectButton_->Click();
                }
            }
            return;
        }
        // Once per paid spin that won, when its settlement and its big-win display are over
        // and nothing else is on. (A risk game closed while the big-win display still runs
        // lets the display's hand-back and the close's both start a spin: two spins overlap.)
        if (stakes_ > gambledAt_ && stakes_ == paidStarted_ && m_->isInput && m_->showWin && m_->lastWin > 0 &&
            !m_->inRisk && !m_->inBonus && m_->totalFreeSpins == 0 && !BonusShown() && riskButton_ &&
            riskButton_->Click()) {
            gambledAt_ = stakes_;
            gambling_ = true;
            stats_.gambleStake += std::llround(m_->lastWin);
            gambleBets_ = 0;
            ++stats_.gambles;
        }
    }

    // Every paid spin played and settled, nothing left on: only replies may be out.
    bool PlayOver() const {
        return paidStarted_ >= plan_.spins && !m_->isAuto && !holding_ && stakes_ == paidStarted_ && m_->isInput &&
               m_->totalFreeSpins == 0 && !m_->inBonus && !m_->inRisk && !gambling_ && !BonusShown();
    }
    bool Finished() const { return PlayOver() && engine_.http.InFlight() == 0; }

    void Step() {
        const std::int64_t now = engine_.nowUs();
        const std::int64_t next = engine_.scene()->NextEvent();
        if (next == INT64_MAX || next - now > kIdleLimitUs || now - lastSpinUs_ > kSpinLimitUs)
            throw std::runtime_error(Stuck());
        engine_.AdvanceByEvents(static_cast<double>(next > now ? next - now : 0) / 1e6);
    }

    std::string Stuck() const {
        return "the machine " + o_.machine + " stopped playing at game time " + std::to_string(engine_.time()) +
               " s (chunk " + std::to_string(plan_.index) + ", paid spins " + std::to_string(paidStarted_) +
               ", free spins left " + std::to_string(m_->totalFreeSpins) + ", auto " + (m_->isAuto ? "on" : "off") +
               ", input " + (m_->isInput ? "on" : "off") + ", bonus " + (m_->inBonus ? "on" : "off") + ", risk " +
               (m_->inRisk ? "on" : "off") + ", settled " + std::to_string(stakes_) + ", gambling " +
               (gambling_ ? "yes" : "no") + ", bonus screen " + (BonusShown() ? "open" : "closed") +
               ", requests out " + std::to_string(engine_.http.InFlight()) + ")";
    }

    const Options& o_;
    const ChunkPlan plan_;
    std::atomic<std::int64_t>* progress_;
    const Watcher& watch_;
    platform::MemorySettingsStore store_;
    platform::Engine engine_;
    JackpotTransport* jackpot_ = nullptr;
    SlotMachine* m_ = nullptr;
    Button* spinButton_ = nullptr;
    Button* autoButton_ = nullptr;
    Button* riskButton_ = nullptr;
    Button* betButton_ = nullptr;
    Button* collectButton_ = nullptr;
    std::vector<Button*> chests_;
    platform::Animator* bonusScreen_ = nullptr;

    double stake_ = 0;
    std::int64_t topUp_ = 0;
    std::int64_t curveStep_ = 1;
    Stats stats_;

    const bool trace_ = std::getenv("SLOTS_SIM_TRACE") != nullptr;  // each spin's start on stderr
    bool holding_ = false;
    std::int64_t spinsSeen_ = 0, paidStarted_ = 0, stakes_ = 0, roundsClosed_ = 0;
    std::int64_t lastSpinUs_ = 0;
    int lastFreeSpins_ = 0;
    float lastBooster_ = 0;
    bool lastInBonus_ = false;

    bool roundOpen_ = false;
    std::int64_t roundBet_ = 0, roundWin_ = 0;
    int roundAwards_ = 0;
    double stakeT_ = -1;

    double playOverAt_ = -1;

    bool gambling_ = false;
    int gambleBets_ = 0;
    std::int64_t gambledAt_ = 0;
};

}  // namespace

std::int64_t CurveStep(const Options& o) { return std::max<std::int64_t>(1, o.spins / 2000); }

Stats PlayChunk(const Options& o, const ChunkPlan& plan, std::atomic<std::int64_t>* progress, const Watcher& watch) {
    return Player(o, plan, progress, watch).Play();
}

}  // namespace slots::sim
