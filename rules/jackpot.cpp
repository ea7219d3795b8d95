/*
 * Turns a total bet into its whole-credit jackpot share, capped at the int range.
 */
#include "rules/jackpot.h"

#include <algorithm>
#include <cmath>

namespace slots::rules {

int JackpotContribution(double totalBet) {
    const double x = std::trunc(totalBet * static_cast<double>(0.1f));
    // Written as a negation so that NaN gives 0 too.
    if (!(x > 0)) return 0;
    return static_cast<int>(std::min(x, static_cast<double>(std::numeric_limits<int>::max())));
}

}  // namespace slots::rules
