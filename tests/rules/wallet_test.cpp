// The wallet: every change of the balance booked under its cause, the spin count, the level.
#include <gtest/gtest.h>

#include "rules/wallet.h"

namespace slots::rules {
namespace {

// Checks that Wallet keeps its balance and its ledger in step, and that spins and experience are
// counted correctly. Each credit passes through the wallet, which returns the change and books it
// under its cause, so the starting balance plus the booked sum must equal the balance after any
// series of steps. The steps of the first test build on one another, so their order matters.
TEST(Wallet, EveryChangeIsBookedUnderItsCause) {
    struct Step {
        double delta;
        CreditCause cause;
        double after;
        // The limit is inclusive: a balance of exactly 50,000 is already low.
        bool low;
    } steps[] = {
        {-450'000, CreditCause::Stake, 550'000, false},
        {0, CreditCause::LineWin, 550'000, false},  // a win of nothing books nothing
        {100'000, CreditCause::LineWin, 650'000, false},
        {-600'000, CreditCause::Risk, 50'000, true},  // at the offer's limit
        {6'000'000, CreditCause::Offer, 6'050'000, false},
    };
    Wallet wallet(1'000'000, 0, {});
    for (const Step& s : steps) {
        const CreditChange change = wallet.Credit(s.delta, s.cause, 2.5);
        EXPECT_EQ(change.cause, s.cause);
        EXPECT_EQ(change.delta(), s.delta);
        EXPECT_EQ(change.after, s.after);
        EXPECT_EQ(change.lowBalance(), s.low) << ToString(s.cause);
        EXPECT_EQ(wallet.balance(), s.after);
    }
    const CreditsLedger& ledger = wallet.ledger();
    EXPECT_EQ(ledger.start, 1'000'000);
    EXPECT_EQ(ledger.start + ledger.Sum(), wallet.balance()) << "the ledger balances";
    // Five steps leave four entries, since the zero win is not booked; for the same reason LineWin
    // is counted once.
    EXPECT_EQ(ledger.entries.size(), 4u);
    EXPECT_EQ(ledger.counts[static_cast<int>(CreditCause::LineWin)], 1);
    EXPECT_EQ(ledger.totals[static_cast<int>(CreditCause::Risk)], -600'000);
    EXPECT_EQ(ledger.entries[0].t, 2.5);

    // Without entries the change of 10 - 6,050,000 is still added to the totals, so the sum still
    // leads to the new balance.
    wallet.ledger().keepEntries = false;
    wallet.SetBalance(10, CreditCause::Scene);
    EXPECT_EQ(wallet.ledger().entries.size(), 4u) << "totals only";
    EXPECT_EQ(wallet.ledger().start + wallet.ledger().Sum(), 10);
}

TEST(Wallet, TheSpinCountMovesUnlessFrozenAndExperienceFillsLevels) {
    Wallet counted(0, 100, {});
    // CountSpin returns the number before counting, so the first spin gets 100 and the next would
    // get 101.
    EXPECT_EQ(counted.CountSpin(), 100);
    EXPECT_EQ(counted.spinCount(), 101);
    Wallet frozen(0, kFrozenSpinCount, {});
    EXPECT_EQ(frozen.CountSpin(), kFrozenSpinCount);
    EXPECT_EQ(frozen.spinCount(), kFrozenSpinCount);

    const ExperienceCurve curve{100, 2.0f};  // level 1 takes 200, level 2 takes 400
    Wallet wallet(0, 0, {1, 150, 150});
    // 150 + 500 = 650 experience; level 1 uses 200 and level 2 uses 400, leaving 50 in level 3
    // after two level-ups. The last field keeps the total of 650.
    EXPECT_EQ(wallet.GainExperience(500, curve), 2);
    EXPECT_EQ(wallet.level(), (LevelProgress{3, 50, 650}));
    EXPECT_EQ(wallet.SetCoins(7), 0);
    EXPECT_EQ(wallet.coins(), 7);
}

}  // namespace
}  // namespace slots::rules
