#include "app/sim/session_player.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/machine_content.h"
#include "core/engine_random.h"
#include "core/pay_data.h"
#include "platform/random.h"
#include "rules/jackpot.h"
#include "rules/session.h"
#include "rules/wallet.h"

namespace slots::sim {

namespace {

using rules::CreditCause;

constexpr double kStartBets = 1000;  // as the scene player: the balance a chunk starts with, in total bets
constexpr double kFloorBets = 10;    // and the floor below which it is topped up
constexpr int kChests = 6;           // the chest game's chests (content/feature_screens.cpp)

// ---- the scene's auto-play pace ------------------------------------------------------------------
// Game time, in microseconds, as the machine scene spends it in auto mode (core/spin_cycle.cpp,
// evaluation/find_match.cpp, the feature screens). The booster runs on it.
constexpr std::int64_t Us(double seconds) { return static_cast<std::int64_t>(seconds * 1e6 + 0.5); }
constexpr std::int64_t kRollStepUs = 50'000;      // a reel's roll step
constexpr int kLastReelSteps = 27;                 // the last reel stops after 8 + 5 * 4 steps
constexpr int kAnticipationSteps = 28;             // two scatters in: it rolls 7 * 4 steps longer
constexpr std::int64_t kShowChoiceUs = Us(PayData::timeShowChoice);
constexpr std::int64_t kBoosterUs = Us(120);

const char* TraceEnv() { return std::getenv("SLOTS_SIM_TRACE"); }

class SessionPlayer {
public:
    SessionPlayer(const Options& o, const ChunkPlan& plan, std::atomic<std::int64_t>* progress)
        : o_(o), plan_(plan), progress_(progress), random_(ChunkSeed(o.seed, plan.index)), stream_(random_),
          pool_(rules::JackpotPool::kDefaultSeed), trace_(TraceEnv() != nullptr) {}

    Stats Play() {
        SetUp();
        while (paidStarted_ < plan_.spins || session_.freeSpinsLeft() > 0) PlaySpin();
        CloseRound();
        // The figures are the wallet's own changes: what it gained, top-ups apart, is the wins
        // less the stakes.
        const std::int64_t gained = std::llround(wallet_.balance()) - stats_.startBalance - stats_.topUpCredits;
        if (gained != stats_.TotalWin() - stats_.totalBet)
            throw std::runtime_error("the figures of " + o_.machine + " (chunk " + std::to_string(plan_.index) +
                                     ") are not the wallet's: it gained " + std::to_string(gained) + ", the wins less the stakes are " +
                                     std::to_string(stats_.TotalWin() - stats_.totalBet));
        stats_.gameSeconds = static_cast<double>(playOverUs_) / 1e6;
        if (stats_.curve.empty() || stats_.curve.back().rounds != stats_.rounds)
            stats_.curve.push_back({stats_.rounds, stats_.totalBet, stats_.TotalWin()});
        return stats_;
    }

private:
    void SetUp() {
        const std::string file = o_.machine == "Game" ? "game.json" : o_.machine == "Game2" ? "game2.json"
                                                   : o_.machine == "Game3" ? "game3.json" : "";
        if (file.empty()) throw std::runtime_error("unknown machine: " + o_.machine);
        const content::MachineDef def = content::LoadMachineFile(content::ContentDir() + "/machines/" + file);
        std::vector<rules::Symbol> symbols;
        for (const content::SymbolDef& s : def.symbols) {
            symbols.push_back({s.kind, s.pays});
            stats_.lines.push_back({s.name, s.pays, {}, {}});
        }
        table_ = rules::SymbolTable(std::move(symbols));
        rules::SessionFeatures features;
        features.booster = features.bonusGame = false;
        for (const content::FeatureDef& f : def.features) {
            if (f.screen.empty()) continue;
            if (f.kind == SymbolKind::Other) features.booster = true;
            if (f.kind == SymbolKind::Bonus) features.bonusGame = true;
        }
        wheel_ = def.bonusGame == "wheel";
        for (const content::WheelRewardDef& w : def.wheelRewards) prizes_.push_back(static_cast<int>(w.reward));
        session_ = rules::Session(table_, rules::ExperienceCurve{}, features);

        stake_ = static_cast<double>(PayData::betline[o_.betStep]) * o_.lines;
        topUp_ = std::llround(stake_ * kStartBets);
        wallet_ = rules::Wallet(static_cast<double>(topUp_), ChunkTotalSpin(o_, plan_.index), {});
        wallet_.ledger().keepEntries = false;  // the player books what each operation returns
        if (!session_.SetBet({o_.betStep, o_.lines})) throw std::runtime_error("the session did not take the bet");
        stats_.startBalance = topUp_;
        curveStep_ = CurveStep(o_);
        // The machine's start-up report to the pool (no contribution).
        pool_.Apply(0, false);
        nowUs_ = kFirstSpinUs;
    }

    // ---- one spin and what it leads to ----------------------------------------------------------

    void PlaySpin() {
        TopUp();
        const bool paid = session_.freeSpinsLeft() <= 0;
        // (A spin that starts as the countdown reaches its end comes first, still boosted, when
        // its hand-back was due before the countdown's last second began.)
        session_.SetBoosterLeft((nowUs_ < boosterEndsUs_ || (nowUs_ == boosterEndsUs_ && handBackEarly_))
                                    ? static_cast<double>(boosterEndsUs_ - nowUs_) / 1e6 + 1e-3 : 0);
        const rules::SpinStart start = session_.Spin(wallet_, stream_);
        if (!start.started) throw std::runtime_error("the session refused a spin on " + o_.machine);
        if (trace_) std::fprintf(stderr, "spin %.6f %s%s\n", static_cast<double>(nowUs_) / 1e6, paid ? "paid" : "free",
                                 start.boosted ? " boosted" : "");
        pool_.Apply(start.jackpotContribution, false);
        if (paid) {
            ++paidStarted_;
            if (progress_) progress_->fetch_add(1, std::memory_order_relaxed);
        } else {
            ++stats_.freeSpins;
        }
        const rules::SpinOutcome& o = *session_.inFlight();
        const rules::Settlement& s = o.settlement;
        // The reels stop, the expansion paints, the settlement comes.
        // Every reel before the last whose stop finds two scatters in makes the last one roll
        // longer, once each.
        int longer = 0;
        for (int reel = 0; reel + 1 < rules::kReels; ++reel)
            for (const rules::StopCue& cue : o.stopCues[static_cast<std::size_t>(reel)])
                if (cue.kind == rules::StopCue::Kind::TwoScattersIn) ++longer;
        std::int64_t t = nowUs_ + kRollStepUs * (kLastReelSteps + longer * kAnticipationSteps) + Us(1.0);
        if (o.expansion.applies) {
            if (o.expansion.freeSpinAward) {
                Award();
                t += kShowChoiceUs;
            }
            t += Us(0.25) * static_cast<std::int64_t>(o.expansion.painted.size());
        }
        t += Us(0.25);

        const rules::SettleResult r = session_.Settle(wallet_, stream_, static_cast<double>(t) / 1e6);
        for (const rules::CreditChange& c : r.credits) Book(c, !s.freeSpin);
        CountLines(s);
        if (r.freeSpinsAwarded > 0) Award();
        if (r.boosterStarted) {
            ++stats_.boosters;
            boosterEndsUs_ = t + kBoosterUs;
        }
        if (r.jackpot) {
            // The pool answers the claim at once; the machine credits what it says.
            ++stats_.fiveWildLines;
            const std::int64_t won = pool_.Apply(0, true);
            Book(wallet_.Credit(static_cast<double>(won), CreditCause::Jackpot, static_cast<double>(t) / 1e6), false);
        }
        TopUp();
        const double shown = s.shownWin();
        const bool displayDue = s.seriesEnded || s.bigWin;
        std::int64_t next;
        handBackEarly_ = false;
        if (r.bonusGame) {
            ++stats_.bonusFeatures;
            next = PlayBonus(t);
        } else if (displayDue) {
            next = t + Us(8.0);
        } else {
            double d = 1;
            d += r.boosterStarted ? 4.0 : 0.0;
            if (s.jackpot) d += 2;
            if (!s.lines.empty()) d += PayData::timeShowChoice;
            if (s.census.scatters >= 3 && d <= 1) d += PayData::timeShowChoice;
            if (shown == 0 && s.census.scatters < 3 && s.census.others == 0) d = 0;
            next = t + Us(d) + Us(1.0);
            handBackEarly_ = d > 1;
        }
        if (trace_)
            std::fprintf(stderr, "  settled %.6f lines %zu shown %.0f big %d ended %d booster %d scatters %d others %d jackpot %d bonus %d expand %d painted %zu award %d\n",
                         static_cast<double>(t) / 1e6, s.lines.size(), shown, s.bigWin, s.seriesEnded, r.boosterStarted,
                         s.census.scatters, s.census.others, s.jackpot, r.bonusGame, o.expansion.applies,
                         o.expansion.painted.size(), r.freeSpinsAwarded);
        // The play is over when the machine takes input again, or the bonus screen has closed.
        playOverUs_ = r.bonusGame ? next - Us(1.0) : t + Us(1.0);
        nowUs_ = next;
    }

    // The bonus screen: the wheel turned or the chests picked at once; returns when the next
    // spin starts.
    std::int64_t PlayBonus(std::int64_t settledUs) {
        const double t = static_cast<double>(settledUs) / 1e6;
        if (wheel_) {
            session_.OpenWheel();
            const rules::Session::WheelTurn turn = session_.TurnWheel(wallet_, prizes_, stream_, t);
            if (turn.credit) Book(*turn.credit, false);
            TopUp();
            session_.CloseFeature();
            return settledUs + kWheelRoundUs;
        }
        session_.OpenChests(kChests);
        int picks = 0;
        while (session_.chests().picksLeft() > 0 && !session_.chests().ended()) {
            const rules::Session::ChestPick pick = session_.PickChest(wallet_, stream_, t);
            ++picks;
            if (pick.credit) Book(*pick.credit, false);
            TopUp();
            if (pick.opened.ended) break;
        }
        session_.CloseFeature();
        if (trace_) std::fprintf(stderr, "  chests picked %d\n", picks);
        return settledUs + kChestRoundUs + kChestPickUs * picks;
    }

    // ---- what the scene player counts -----------------------------------------------------------

    void Award() {
        ++stats_.freeSpinAwards;
        if (roundAwards_ > 0) ++stats_.retriggers;
        ++roundAwards_;
    }

    void TopUp() {
        if (wallet_.balance() >= stake_ * kFloorBets) return;
        const rules::CreditChange c = wallet_.Credit(static_cast<double>(topUp_), CreditCause::Scene);
        ++stats_.topUps;
        stats_.topUpCredits += std::llround(c.delta());
    }

    void Book(const rules::CreditChange& c, bool paidSpin) {
        const double delta = c.delta();
        const std::int64_t d = std::llround(delta);
        if (std::fabs(delta - static_cast<double>(d)) > 1e-6) ++stats_.fractional;
        switch (c.cause) {
            case CreditCause::Stake:
                CloseRound();
                roundOpen_ = true;
                roundBet_ = -d;
                roundWin_ = 0;
                roundAwards_ = 0;
                ++stats_.rounds;
                stats_.totalBet += -d;
                break;
            case CreditCause::LineWin: Win(paidSpin ? Source::Lines : Source::FreeSpins, d); break;
            case CreditCause::TwoScatter: Win(paidSpin ? Source::TwoScatter : Source::FreeSpins, d); break;
            case CreditCause::Chest:
            case CreditCause::Wheel: Win(Source::Bonus, d); break;
            case CreditCause::Jackpot: Win(Source::Jackpot, d); break;
            case CreditCause::Risk: Win(Source::Gamble, d); break;
            case CreditCause::Scene:
            case CreditCause::Offer: break;
        }
    }

    void CountLines(const rules::Settlement& s) {
        for (const rules::PaidLine& line : s.lines) stats_.CountLine(line.symbol, line.count, s.freeSpin);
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

    // The first spin starts once the held spin button has turned auto mode on.
    static constexpr std::int64_t kFirstSpinUs = 2'000'000;
    // The bonus screen, from the settlement to the next spin: the wheel closes at a fixed time
    // after its turn starts; the chests take one instant (a lamp's step) a pick.
    static constexpr std::int64_t kWheelRoundUs = 11'000'000;
    static constexpr std::int64_t kChestRoundUs = 6'950'000;
    static constexpr std::int64_t kChestPickUs = 50'000;

    const Options& o_;
    const ChunkPlan plan_;
    std::atomic<std::int64_t>* progress_;
    platform::RandomService random_;
    EngineRandom stream_;  // the outcome stream as the rules read it
    rules::JackpotPool pool_;
    bool trace_;

    rules::SymbolTable table_;
    rules::Session session_;
    rules::Wallet wallet_;
    bool wheel_ = false;
    std::vector<int> prizes_;

    double stake_ = 0;
    std::int64_t topUp_ = 0;
    std::int64_t curveStep_ = 1;
    Stats stats_;

    std::int64_t nowUs_ = 0, boosterEndsUs_ = 0, playOverUs_ = 0;
    bool handBackEarly_ = false;  // the last spin's hand-back came a second or more before the next spin's
    std::int64_t paidStarted_ = 0, roundsClosed_ = 0;
    bool roundOpen_ = false;
    std::int64_t roundBet_ = 0, roundWin_ = 0;
    int roundAwards_ = 0;
};

}  // namespace

Stats PlaySessionChunk(const Options& o, const ChunkPlan& plan, std::atomic<std::int64_t>* progress) {
    return SessionPlayer(o, plan, progress).Play();
}

}  // namespace slots::sim
