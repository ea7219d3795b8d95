#pragma once
// The device's wallet: the balance with its ledger, the spin count, the level and experience,
// and the coins. One for every machine of the device; it changes only through its operations,
// each returning what happened. (The scene stores it in the settings as ever: "mm" the balance,
// "totalSpin" the spin count, "playerLevel", "playerEXP" and "playerCurEXP" the level, all the
// experience ever earned and the experience inside the level.)
#include <cstdint>
#include <vector>

#include "rules/experience.h"
#include "rules/permissions.h"

namespace slots::rules {

// Why the balance changed. Offer: the special offer's free credits for a player who runs low;
// Scene: a change from outside the game's rules (a test's or the simulator's top-up).
enum class CreditCause { Scene, Stake, LineWin, TwoScatter, Chest, Wheel, Risk, Jackpot, Offer };
inline constexpr int kCreditCauses = 9;
const char* ToString(CreditCause cause);

// The credits ledger: the balance at start plus every change since, by cause. Totals are always
// kept; single entries while keepEntries is set (tests and QA; off in long simulations).
struct CreditsLedger {
    struct Entry {
        double delta;
        CreditCause cause;
        double t;  // the game time of the change
    };
    double start = 0;
    double totals[kCreditCauses] = {};
    long long counts[kCreditCauses] = {};
    bool keepEntries = true;
    std::vector<Entry> entries;
    // The sum of every recorded change.
    double Sum() const {
        double s = 0;
        for (double t : totals) s += t;
        return s;
    }
};

// A balance at or below this opens the special offer.
inline constexpr double kSpecialOfferLimit = 50'000;
// The balance a device starts with, and what the special offer gives.
inline constexpr double kStartingBalance = 6'000'000;

// One change of the balance, as it happened.
struct CreditChange {
    CreditCause cause = CreditCause::Scene;
    double before = 0;
    double after = 0;
    double delta() const { return after - before; }
    // The balance is at or below the special offer's limit after the change.
    bool lowBalance() const { return after <= kSpecialOfferLimit; }
};

class Wallet {
public:
    Wallet() = default;
    // A wallet as stored: its balance (the ledger starts there), spin count and level.
    Wallet(double balance, int spinCount, LevelProgress level, int coins = 0);

    double balance() const { return balance_; }
    const CreditsLedger& ledger() const { return ledger_; }
    CreditsLedger& ledger() { return ledger_; }  // entries are read and cleared by observers
    // The spins started on this device (kFrozenSpinCount: a count that never moves).
    int spinCount() const { return spinCount_; }
    const LevelProgress& level() const { return level_; }
    int coins() const { return coins_; }

    // Sets the balance; the change (none when equal) is booked under its cause at game time t.
    CreditChange SetBalance(double balance, CreditCause cause, double t = 0);
    // Adds `delta` (negative: takes it) under its cause.
    CreditChange Credit(double delta, CreditCause cause, double t = 0) { return SetBalance(balance_ + delta, cause, t); }

    // A spin started: the count moves on by one unless it is frozen. Returns the count before.
    int CountSpin();
    // Experience earned; returns the levels it completed (rules/experience.h).
    int GainExperience(std::int64_t gain, const ExperienceCurve& curve);
    // Takes the balance, the spin count and the level as given, outside the ledger (a wallet
    // read again from its store, or set by a test); the ledger's start moves with the balance.
    void Adopt(double balance, int spinCount, LevelProgress level);
    // Sets the coins; returns what they were.
    int SetCoins(int coins);

private:
    double balance_ = 0;
    CreditsLedger ledger_;
    int spinCount_ = 0;
    LevelProgress level_;
    int coins_ = 0;
};

}  // namespace slots::rules
