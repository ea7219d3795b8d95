/*
 * Steps the bet controls and settles what a spin stakes. The functions keep no state; callers
 * store the results. BetForSpin lowers the step before the paylines, then tests the total again.
 */
#include "rules/bets.h"

namespace slots::rules {

int RaisedBetStep(int step, double balance, double totalBetBefore) {
    if (balance < totalBetBefore) return 0;
    return (step + 1) % kBetSteps;
}

int LoweredBetStep(int step) { return step > 0 ? step - 1 : 0; }

int RaisedPaylines(int paylines) { return paylines < kPaylines ? paylines + 1 : 1; }

int LoweredPaylines(int paylines) { return paylines > 1 ? paylines - 1 : 1; }

int AffordableBetStep(double balance, int paylines, int step) {
    // With 9 lines and 1,000,000 credits, step 1 costs 900,000 and step 2 costs 1,800,000, so 1 is
    // returned.
    for (int i = 0; i + 1 < kBetSteps; ++i)
        if (balance < LineBet(i + 1) * paylines) return i;
    return step;
}

int AffordablePaylines(double balance, double lineBet, int paylines) {
    if (!(balance < lineBet * paylines)) return paylines;
    int n = static_cast<int>(balance / lineBet);
    // A guard against rounding: never more lines than the balance pays in full.
    if (n >= 2 && balance < n * lineBet) n -= 1;
    return n;
}

SpinBet BetForSpin(Bet bet, double balance, bool freeSpin) {
    if (freeSpin) return {bet, bet.paylines > 0};
    if (balance < bet.totalBet()) bet.step = AffordableBetStep(balance, bet.paylines, bet.step);
    // Uses the lowered step's line bet: 250,000 credits cannot pay 9 lines of 50,000, so 5 remain.
    if (balance < bet.totalBet()) bet.paylines = AffordablePaylines(balance, bet.lineBet(), bet.paylines);
    return {bet, !(balance < bet.totalBet()) && bet.paylines > 0 && balance != 0};
}

}  // namespace slots::rules
