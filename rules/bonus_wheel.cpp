#include "rules/bonus_wheel.h"

#include <algorithm>

namespace slots::rules {

namespace {
// Redraws before the draw picks among the eligible segments directly. Both give the same
// uniform result over them; the cap only bounds the loop.
constexpr int kMaxRedraws = 10'000;
}  // namespace

int DrawWheelSegment(std::span<const int> prizes, RandomSource& random) {
    const int n = static_cast<int>(prizes.size());
    if (n == 0) return -1;
    int index = random.Range(0, n);
    const float v = random.Value();
    if (v <= kWheelAnyBand) return index;
    const double cap = v <= kWheelNoJackpotBand ? kWheelBandCap : kWheelCommonCap;
    auto eligible = [&](int i) { return prizes[static_cast<std::size_t>(i)] <= cap; };
    const int eligibleCount = static_cast<int>(std::count_if(prizes.begin(), prizes.end(), [&](int p) { return p <= cap; }));
    if (eligibleCount == 0) return index;
    for (int redraws = 0; !eligible(index); ++redraws) {
        if (redraws == kMaxRedraws) {
            int k = random.Range(0, eligibleCount);
            for (int i = 0; i < n; ++i)
                if (eligible(i) && k-- == 0) {
                    index = i;
                    break;
                }
            break;
        }
        index = random.Range(0, n);
    }
    return index;
}

}  // namespace slots::rules
