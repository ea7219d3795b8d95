#include "rules/experience.h"

#include <cmath>
#include <limits>

#include "rules/jackpot.h"

namespace slots::rules {

namespace {
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kMax : std::numeric_limits<std::int64_t>::min();
    return r;
}
}  // namespace

std::int64_t SpinExperience(double totalBet, bool boosterRunning) {
    const std::int64_t x = JackpotContribution(totalBet);
    return boosterRunning ? x * 2 : x;
}

std::int64_t ExperienceCurve::Threshold(int level) const {
    const float t = std::pow(factor, static_cast<float>(level)) * static_cast<float>(base);
    // 2^63 as a float: anything at or above it (or not a number) saturates.
    if (!(t < 9.223372036854775807e18f)) return kMax;
    return static_cast<std::int64_t>(std::floor(t));
}

int GainExperience(LevelProgress& progress, std::int64_t gain, const ExperienceCurve& curve) {
    progress.inLevel = SaturatingAdd(progress.inLevel, gain);
    progress.total = SaturatingAdd(progress.total, gain);
    int gained = 0;
    // A surplus stored before waits for the next gain.
    while (gain > 0 && progress.level < std::numeric_limits<int>::max()) {
        const std::int64_t threshold = curve.Threshold(progress.level);
        if (progress.inLevel < threshold) break;
        progress.inLevel -= threshold;
        progress.level += 1;
        gained += 1;
        if (curve.Threshold(progress.level) <= 0) break;  // a curve without thresholds: one level a gain
    }
    return gained;
}

}  // namespace slots::rules
