#pragma once
// A machine's session: what one machine of the device plays with (its bet, the free spins left
// and their series total, the boost symbol, the booster's time, auto mode, the feature game in
// progress, the spin in flight) as a value. It changes only through its operations, each
// returning what happened; chance comes from the outcome stream handed to each operation, in a
// fixed order:
//   Spin         the permission flags (one Value), then reel by reel, left to right, the three
//                rows the reel stops on from its roll (top to bottom, one Range each) and the
//                result rules' replacements at its stop
//   Settle       the boost symbol, when free spins are won afresh
//   PickChest    the chest's prize
//   TurnWheel    the wheel's segment
//   DealRiskCard the risk game's card
// Nothing else draws: how the reels roll, where coins fly, how long the wheel turns is the
// presentation's, from a stream of its own.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rules/bets.h"
#include "rules/chest_game.h"
#include "rules/experience.h"
#include "rules/random_source.h"
#include "rules/risk_game.h"
#include "rules/spin_outcome.h"
#include "rules/symbols.h"
#include "rules/wallet.h"

namespace slots::rules {

// The booster, once an other symbol starts it, runs this long in game time.
inline constexpr double kBoosterSeconds = 120;

// What a machine offers besides its reels (a machine without a booster display, or without a
// bonus screen, starts neither).
struct SessionFeatures {
    bool booster = true;
    bool bonusGame = true;
};

// QA's forced stops: what the reels stop on from their roll (the rules still rewrite it), or
// what they show after the rules. The roll's draws are made all the same.
struct SpinForcing {
    std::optional<Grid> rolled;
    std::optional<Grid> ruled;
};

// What Spin did.
struct SpinStart {
    bool started = false;
    // Refused: a spin in flight or a feature game holds the machine.
    bool refused = false;
    SpinBet stake;          // the bet it plays (a paid spin lowers it to what the balance pays)
    bool offerDue = false;  // nothing spun for lack of credits, at or below the offer's limit
    bool boosted = false;   // the booster ran as it started: no other symbol, double experience
    int spinCountBefore = 0;
    int jackpotContribution = 0;
    std::int64_t experience = 0;
    int levelsGained = 0;
};

// The balance changes of one settlement, in the order they were made (at most three: the
// stake, the line win, the two-scatter award). A fixed list: a settlement allocates nothing.
class SettleCredits {
public:
    void push_back(const CreditChange& c) { items_[size_++] = c; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const CreditChange& front() const { return items_[0]; }
    const CreditChange& operator[](std::size_t i) const { return items_[i]; }
    const CreditChange* begin() const { return items_.data(); }
    const CreditChange* end() const { return items_.data() + size_; }

private:
    std::array<CreditChange, 3> items_{};
    std::size_t size_ = 0;
};

// What Settle did.
struct SettleResult {
    bool settled = false;  // false: no spin was in flight
    SettleCredits credits;  // stake, line win, two-scatter award: in this order
    int expansionAward = 0;  // free spins the boost expansion gave before the settlement
    int freeSpinsAwarded = 0;  // by the settlement's scatters
    bool firstAward = false;   // free spins won afresh: a boost symbol was drawn
    int boostSymbol = -1;      // the boost symbol after the settlement
    bool seriesEnded = false;  // the last free spin was played
    double seriesWin = 0;      // the series' total as it ended (with seriesEnded)
    bool boosterStarted = false;
    bool bonusGame = false;    // a bonus game waits to be played
    bool jackpot = false;      // five wilds: the jackpot is owed (the pool decides how much)
    bool riskOffered = false;  // a plain paid spin that won: the risk game may take its win
};

class Session {
public:
    enum class Feature { None, BonusPending, Chests, Wheel, Risk };
    // What the session holds between spins, as one value: what a scene shows, and what a stored
    // session restores.
    struct State {
        Bet bet;
        int freeSpinsLeft = 0;
        double seriesWin = 0;
        int boostSymbol = -1;
        double boosterLeft = 0;
        bool autoMode = false;
        double lastWin = 0;
    };

    Session() = default;
    Session(const SymbolTable& table, ExperienceCurve curve, SessionFeatures features = {})
        : table_(&table), curve_(curve), features_(features) {}

    State state() const { return {bet_, freeSpinsLeft_, seriesWin_, boostSymbol_, boosterLeft_, autoMode_, lastWin_}; }
    // Takes the state as given (between spins: a spin in flight and a feature game are kept).
    void Restore(const State& state);

    // ---- the bet ---------------------------------------------------------------------------
    Bet bet() const { return bet_; }
    // The bet controls; a free-spin series keeps the bet it was won with (they change nothing).
    Bet RaiseBet(double balance);
    Bet LowerBet();
    Bet RaiseLines();
    Bet LowerLines();
    // Sets the bet outright (the simulator's and the tests' choice); refused during a series.
    bool SetBet(Bet bet);

    // ---- the spin --------------------------------------------------------------------------
    // Starts a spin and decides all of it: the bet, the flags, the grid, the boost expansion and
    // the settlement, which Settle then applies. The jackpot contribution, the experience and the
    // spin count are the wallet's at once.
    SpinStart Spin(Wallet& wallet, RandomSource& outcome, const SpinForcing& forcing = {});
    // The spin in flight, as decided; none between a settlement and the next spin.
    const SpinOutcome* inFlight() const { return inFlight_ ? &spin_ : nullptr; }
    // Applies the spin in flight at game time t: the stake, the wins, the free spins, the boost
    // symbol, and the features it starts.
    SettleResult Settle(Wallet& wallet, RandomSource& outcome, double t = 0);

    // ---- game time -------------------------------------------------------------------------
    // Game time passes: the booster's time runs down.
    void Elapse(double seconds);
    bool boosterRunning() const { return boosterLeft_ > 0; }
    double boosterLeft() const { return boosterLeft_; }
    // The presentation's countdown keeps the booster's time where it counts it.
    void SetBoosterLeft(double seconds) { boosterLeft_ = seconds; }

    // ---- features --------------------------------------------------------------------------
    Feature feature() const { return feature_; }
    const SessionFeatures& features() const { return features_; }
    void SetFeatures(const SessionFeatures& features) { features_ = features; }
    // The bonus game the last settlement started opens as chests (with this many) or the wheel.
    bool OpenChests(int chests);
    bool OpenWheel();
    struct ChestPick {
        bool picked = false;  // false: no chest game, or it had ended
        int prize = 0;
        ChestGame::Opened opened;
        std::optional<CreditChange> credit;  // a prize found is credited at once
    };
    ChestPick PickChest(Wallet& wallet, RandomSource& outcome, double t = 0);
    const ChestGame& chests() const { return chests_; }
    struct WheelTurn {
        bool turned = false;
        int segment = -1;
        int prize = 0;
        std::optional<CreditChange> credit;
    };
    // Draws the wheel's segment and credits its prize.
    WheelTurn TurnWheel(Wallet& wallet, std::span<const int> prizes, RandomSource& outcome, double t = 0);
    // The risk game on the last win (a settlement that offered it).
    bool OpenRisk();
    struct RiskDeal {
        bool dealt = false;
        int card = -1;  // position in the deck
    };
    RiskDeal DealRiskCard(int deckSize, RandomSource& outcome);
    struct RiskResult {
        RiskGamble::Judgement judgement;
        std::optional<CreditChange> credit;
    };
    // Judges the bet on the card just dealt; a gamble that ends pays out (or takes the win back).
    RiskResult JudgeRisk(std::optional<RiskBet> bet, Suit card, Wallet& wallet, double t = 0);
    // Collects the pot (nothing before the first card).
    RiskResult CollectRisk(Wallet& wallet, double t = 0);
    const RiskGamble& risk() const { return risk_; }
    // The feature game is over; the machine takes spins again.
    void CloseFeature();

    // ---- the rest of the session -------------------------------------------------------------
    int freeSpinsLeft() const { return freeSpinsLeft_; }
    double seriesWin() const { return seriesWin_; }
    int boostSymbol() const { return boostSymbol_; }
    // The win shown last: a spin's (line win and two-scatter award), a feature's, the risk pot.
    double lastWin() const { return lastWin_; }
    bool autoMode() const { return autoMode_; }
    bool ToggleAuto() { return autoMode_ = !autoMode_; }

private:
    void AddWin(double win);

    const SymbolTable* table_ = nullptr;
    ExperienceCurve curve_;
    SessionFeatures features_;

    Bet bet_;
    int freeSpinsLeft_ = 0;
    double seriesWin_ = 0;
    int boostSymbol_ = -1;
    double boosterLeft_ = 0;
    bool autoMode_ = false;
    double lastWin_ = 0;
    Feature feature_ = Feature::None;
    bool riskOffered_ = false;
    ChestGame chests_;
    RiskGamble risk_;
    // The spin in flight while inFlight_; kept between spins, so that its lists keep their
    // capacity and a spin allocates nothing.
    SpinOutcome spin_;
    bool inFlight_ = false;
};

}  // namespace slots::rules
