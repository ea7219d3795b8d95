#pragma once
// The engine's random numbers as the rules' random source: the same draws, in the same order.
#include "platform/random.h"
#include "rules/random_source.h"

namespace slots {

class EngineRandom final : public rules::RandomSource {
public:
    explicit EngineRandom(platform::RandomService& random) : random_(random) {}
    using rules::RandomSource::Range;
    int Range(int minInclusive, int maxExclusive) override { return random_.Range(minInclusive, maxExclusive); }
    float Value() override { return random_.Value(); }

private:
    platform::RandomService& random_;
};

}  // namespace slots
