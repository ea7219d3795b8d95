// The bet ladder and its controls.
#include <gtest/gtest.h>

#include "rules/bets.h"

namespace slots::rules {
namespace {

TEST(Bets, PlusWrapsAndMinusNeverRaisesTheStake) {
    struct Case {
        int step, paylines;
        double balance;
        int raisedStep, loweredStep, raisedLines, loweredLines;
    } cases[] = {
        {0, 9, 6'000'000, 1, 0, 1, 8},             // "-" at step 0 stays; lines "+" at 9 wraps to 1
        {10, 1, 1e12, 0, 9, 2, 1},                 // "+" at the top wraps to step 0; lines "-" at 1 stays
        {4, 2, 1e12, 5, 3, 3, 1},                  // lines "-" at 2 goes to 1, not round to 9
        {4, 9, 1'000'000, 0, 3, 1, 8},             // "+" below the total bet before the press: step 0
        {3, 0, 0, 4, 2, 1, 1},                     // no line (the balance ran out): either gives one
    };
    for (const Case& c : cases) {
        const Bet bet{c.step, c.paylines};
        EXPECT_EQ(RaisedBetStep(c.step, c.balance, bet.totalBet()), c.raisedStep) << c.step;
        EXPECT_EQ(LoweredBetStep(c.step), c.loweredStep) << c.step;
        EXPECT_EQ(RaisedPaylines(c.paylines), c.raisedLines) << c.paylines;
        EXPECT_EQ(LoweredPaylines(c.paylines), c.loweredLines) << c.paylines;
    }
    // Whatever the balance and the bet: a "-" never makes the bet dearer, and a spin never
    // stakes more than the bet chosen.
    for (double balance : {0.0, 49'999.0, 50'000.0, 450'000.0, 1'700'000.0, 19'400'000.0, 1e12})
        for (int step = 0; step < kBetSteps; ++step)
            for (int lines = 1; lines <= kPaylines; ++lines) {
                const Bet bet{step, lines};
                EXPECT_LE(Bet(LoweredBetStep(step), lines).totalBet(), bet.totalBet());
                EXPECT_LE(Bet(step, LoweredPaylines(lines)).totalBet(), bet.totalBet());
                const SpinBet spun = BetForSpin(bet, balance, false);
                EXPECT_LE(spun.bet.totalBet(), bet.totalBet()) << balance << " " << step << " " << lines;
                if (spun.spins) {
                    EXPECT_LE(spun.bet.totalBet(), balance);
                }
            }
}

TEST(Bets, ASpinLowersTheBetThenTheLinesUntilItIsAffordable) {
    struct Case {
        Bet bet;
        double balance;
        bool freeSpin;
        Bet want;
        bool spins;
    } cases[] = {
        {{0, 9}, 6'000'000, false, {0, 9}, true},      // affordable: unchanged
        {{10, 9}, 19'400'000, false, {5, 9}, true},    // the highest step whose next is too dear
        {{10, 9}, 900'000, false, {1, 9}, true},
        {{1, 9}, 120'000, false, {0, 2}, true},        // then the lines: two line bets of 50,000
        {{0, 9}, 40'000, false, {0, 0}, false},        // not one line bet: no spin, no line left
        {{3, 9}, 0, false, {0, 0}, false},
        {{6, 9}, 0, true, {6, 9}, true},               // a free spin needs no balance
        {{6, 9}, 450'000, true, {6, 9}, true},
        {{6, 0}, 1e12, true, {6, 0}, false},
    };
    for (const Case& c : cases) {
        const SpinBet spun = BetForSpin(c.bet, c.balance, c.freeSpin);
        EXPECT_EQ(spun.bet, c.want) << c.balance;
        EXPECT_EQ(spun.spins, c.spins) << c.balance;
    }
    EXPECT_EQ(AffordableBetStep(1e15, 9, 7), 7) << "every step affordable: unchanged";
    EXPECT_EQ(AffordablePaylines(450'000, 50'000, 9), 9);
    EXPECT_EQ(AffordablePaylines(449'999, 50'000, 9), 8);
}

}  // namespace
}  // namespace slots::rules
