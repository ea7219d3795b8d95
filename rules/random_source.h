#pragma once
// Where the rules get their chance from. Every rule that draws takes a source explicitly, so
// that what a spin decides can come from a stream of its own, apart from the presentation's.
namespace slots::rules {

class RandomSource {
public:
    virtual ~RandomSource() = default;

    // A uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty
    // (an empty range still counts as a draw of the source, as the engine's does).
    virtual int Range(int minInclusive, int maxExclusive) = 0;
    // A uniform float in [0, 1], both ends included.
    virtual float Value() = 0;
    // A uniform float in [min, max], both ends included: min + Value() x (max - min).
    float Range(float minInclusive, float maxInclusive) {
        return minInclusive + Value() * (maxInclusive - minInclusive);
    }
};

}  // namespace slots::rules
