#include "platform/random.h"

#include <algorithm>

namespace platform {

int RandomService::Range(int minInclusive, int maxExclusive) {
    ++draws_;
    if (maxExclusive <= minInclusive) return minInclusive;
    if (!ints_.empty()) {
        const int v = ints_.front();
        ints_.pop_front();
        return std::clamp(v, minInclusive, maxExclusive - 1);
    }
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Rejection sampling keeps the draw exactly uniform.
    // (The limit of the last span is kept: draws come from the same few ranges.)
    if (span != limitSpan_) {
        limitSpan_ = span;
        limit_ = UINT64_MAX - UINT64_MAX % span;
    }
    const std::uint64_t limit = limit_;
    std::uint64_t r;
    do r = gen_(); while (r >= limit);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(r % span));
}

float RandomService::Value() {
    ++draws_;
    if (!floats_.empty()) {
        const float v = floats_.front();
        floats_.pop_front();
        return v;
    }
    // 2^24 + 1 equally likely steps from 0 to 1 inclusive: every value is exact in a float.
    constexpr std::uint64_t steps = (1u << 24) + 1;
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % steps;
    std::uint64_t r;
    do r = gen_(); while (r >= limit);
    return static_cast<float>(r % steps) / static_cast<float>(1u << 24);
}

float RandomService::Range(float minInclusive, float maxInclusive) {
    return minInclusive + Value() * (maxInclusive - minInclusive);
}

}  // namespace platform
