#pragma once
// The monkey of one machine: its player (qa_monkey.cpp) and its checks (qa_monkey_checks.cpp).
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/qa/qa_monkey.h"
#include "core/slot_machine.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/http_fake.h"
#include "platform/settings.h"
#include "platform/ui.h"

namespace slots::qa {

class Monkey {
public:
    Monkey(const std::string& machine, std::uint64_t seed, const MonkeyOptions& options);
    ~Monkey();
    // Plays until `gameSeconds` of game time have passed; returns what happened.
    MonkeyStats Run(double gameSeconds);

private:
    class TellingStore;

    // ---- playing (qa_monkey.cpp) ---------------------------------------------------------------
    // Starts the machine scene (again); `broke`: the player comes back with the balance spent
    // elsewhere, below the smallest bet.
    void LoadScene(bool broke = false);
    // The machine's scene ends (a new load, the player's way to the lobby, the soak's end):
    // its last ledger entries are booked and its ledger added while it still exists.
    void LeaveMachine();
    void CollectControls();
    void Act();
    void Step();
    void ClickSome();
    void PressSome();
    // Whether `b` takes the player from the machine to the lobby; such a control, like Escape
    // and the back key, is used only kLeaveChance of the times it is picked.
    static bool LeavesTheMachine(const platform::Button& b);
    static constexpr double kLeaveChance = 0.05;
    // Whether the player leaves `b` alone: the interval of the reality check when the soak set
    // it (its choice in the settings would change what the soak measures).
    bool LeavesAlone(const platform::Button& b) const;
    void ForceResult();
    void TopUp();
    // The balance runs low: the player buys credits, or plays on down to the special offer.
    void WhenLow();
    void ServeRequests();
    platform::FakeHttpTransport::Reply GoodReply(const platform::HttpRequest& req);
    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool Chance(double p) { return Uniform(0, 1) < p; }

    // ---- checking (qa_monkey_checks.cpp) -------------------------------------------------------
    void StartChecks();   // after each scene load: the state the checks measure from
    void Observe();       // after each step
    void Book(const CreditsLedger::Entry& e);
    void OnSpinStarted();
    void CloseSpin();
    void CheckState();
    void CheckProgress();
    bool CanPlayOn() const;
    void Break(const std::string& what);
    void AddLedger(const CreditsLedger& ledger);
    // One line to the options' tellFd, written at once (see MonkeyOptions::tellFd).
    void Tell(const std::string& line) const;
    // The credits one step showed are told together, in one write, so that a kill tells all of
    // them or none (their balance was written in one write of the store): HoldTold() gathers
    // the lines Tell would write, TellHeld() writes them.
    void HoldTold() const { holdTold_ = true; }
    void TellHeld() const;
    void WriteTold(const std::string& text) const;
    mutable bool holdTold_ = false;
    mutable std::string heldTold_;
    // What the feature screens show, as the kill test compares it with what was written: the
    // chests opened ("CHEST:PRIZE,..." by chest, "-" for none or no chest screen), and the risk
    // game's pot ("-" when no gamble is on the table).
    std::string ShownChests() const;
    std::string ShownRisk() const;

    // A spin from its start to its settlement, as the checks follow it.
    struct Spin {
        bool open = false;
        bool free = false;
        double totalBet = 0;
        double bet = 0;
        int stakes = 0;
        int lineWins = 0;
        int twoScatters = 0;
    };
    // A request the server holds: when it answers, and how.
    struct Held {
        platform::HttpRequestRef req;
        double due = 0;
        int outcome = 0;  // 0 a good reply, 1 a failed transfer, 2 an error status, 3 junk, 4 hung
    };

    std::string machine_;
    std::string gameID_;  // the machine's game id (the prefix of its saved session's keys)
    MonkeyOptions options_;
    std::mt19937_64 rng_;
    MonkeyStats stats_;
    std::unique_ptr<platform::SettingsStore> store_;
    std::unique_ptr<platform::Engine> engine_;
    platform::FakeHttpTransport* http_ = nullptr;
    SlotMachine* m_ = nullptr;  // the machine of the scene; nullptr once it has gone
    platform::Ref<platform::Component> machineWatch_;  // tells LeaveMachine when the scene goes
    bool realityShown_ = false;
    std::string pictureFile_;  // a JPEG the picker can choose
    std::string pictureDir_;

    std::vector<platform::Ref<platform::Button>> controls_;
    platform::Ref<platform::Button> pressed_;
    double releaseAt_ = 0;
    bool paused_ = false;
    double resumeAt_ = 0;
    long steps_ = 0;
    double nextReload_ = 0;
    std::vector<Held> held_;
    std::set<const platform::HttpRequest*> known_;
    std::string jpeg_;  // what avatar downloads answer

    // Checks' state.
    Spin spin_;
    int lastTotalSpin_ = 0;
    int lastFreeSpins_ = 0;
    float lastBooster_ = 0;
    bool bonusShown_ = false;
    int wheelPays_ = 0;  // wheel rewards and chest prizes since the bonus screen last opened
    int chestPays_ = 0;
    bool lastInRisk_ = false;
    std::string chestsTold_ = "-", riskTold_ = "-";  // the feature screens as last told
    double riskStake_ = 0;
    std::int64_t lastOfferAt_ = -1;  // wall-clock time of the last offer paid (-1: none yet)
    std::multiset<double> jackpotPaid_;  // wins the server answered, not yet credited
    std::vector<double> topUpsDue_;
    bool lowSeen_ = false;     // the balance is low and the player has chosen what to do
    bool buysWhenLow_ = true;  // ... buy credits at once (else wait for the offer)
    double expBase_ = 0;  // total experience minus the experience inside the level and the levels done
    int expLevel0_ = 1;
    double stuckSince_ = -1;
    double lastMoney_ = -1;         // the balance when the last scene ended
    std::int64_t levelsDone_ = 0;  // experience of the levels passed since expLevel0_
    int levelsDoneTo_ = 1;
    CreditsLedger ledgerSoFar_;  // the ledgers of scenes already unloaded
};

}  // namespace slots::qa
