/*
 * Keeps the balance and its ledger in step. Credits pass through SetBalance, which books the
 * difference under its cause, while Adopt moves the ledger's start instead. Either way the start
 * plus the booked changes gives the balance, apart from rounding.
 */
#include "rules/wallet.h"

namespace slots::rules {

const char* ToString(CreditCause cause) {
    switch (cause) {
        case CreditCause::Scene: return "scene";
        case CreditCause::Stake: return "stake";
        case CreditCause::LineWin: return "line win";
        case CreditCause::TwoScatter: return "two-scatter award";
        case CreditCause::Chest: return "chest";
        case CreditCause::Wheel: return "wheel";
        case CreditCause::Risk: return "risk";
        case CreditCause::Jackpot: return "jackpot";
        case CreditCause::Offer: return "offer";
    }
    return "scene";
}

Wallet::Wallet(double balance, int spinCount, LevelProgress level, int coins)
    : balance_(balance), spinCount_(spinCount), level_(level), coins_(coins) {
    ledger_.start = balance;
}

CreditChange Wallet::SetBalance(double balance, CreditCause cause, double t) {
    CreditChange change{cause, balance_, balance};
    const double delta = balance - balance_;
    // An equal balance books nothing, yet the caller still gets a change, with before and after
    // the same.
    if (delta != 0) {
        // The cause is the array index, so a new cause needs kCreditCauses raised with it.
        const auto i = static_cast<std::size_t>(cause);
        ledger_.totals[i] += delta;
        ledger_.counts[i] += 1;
        if (ledger_.keepEntries) ledger_.entries.push_back({delta, cause, t});
    }
    balance_ = balance;
    return change;
}

int Wallet::CountSpin() {
    const int before = spinCount_;
    if (spinCount_ != kFrozenSpinCount) spinCount_ += 1;
    return before;
}

int Wallet::GainExperience(std::int64_t gain, const ExperienceCurve& curve) {
    // The qualifier is needed: the plain name would find this member and hide the free function.
    return rules::GainExperience(level_, gain, curve);
}

void Wallet::Adopt(double balance, int spinCount, LevelProgress level) {
    // Started at 100 and now at 150, adopting 200 moves the start to 150; the booked 50 still adds
    // up. This must run before balance_ is overwritten.
    ledger_.start += balance - balance_;
    balance_ = balance;
    spinCount_ = spinCount;
    level_ = level;
}

int Wallet::SetCoins(int coins) {
    const int before = coins_;
    coins_ = coins;
    return before;
}

}  // namespace slots::rules
