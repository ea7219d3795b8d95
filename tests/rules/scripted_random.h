#pragma once
// A random source for the rules' tests: queued values come first, then a seeded generator.
// It counts every draw, so a test can tell that a rule drew nothing.
#include <deque>
#include <random>
#include <vector>

#include "rules/random_source.h"

namespace slots::rules::testing {

class ScriptedRandom final : public RandomSource {
public:
    explicit ScriptedRandom(unsigned seed = 1) : gen_(seed) {}
    using RandomSource::Range;

    int Range(int minInclusive, int maxExclusive) override {
        ++draws_;
        if (maxExclusive <= minInclusive) return minInclusive;
        if (!ints_.empty()) {
            const int v = ints_.front();
            ints_.pop_front();
            return v < minInclusive ? minInclusive : v >= maxExclusive ? maxExclusive - 1 : v;
        }
        return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(gen_);
    }
    float Value() override {
        ++draws_;
        if (!floats_.empty()) {
            const float v = floats_.front();
            floats_.pop_front();
            return v;
        }
        return static_cast<float>(gen_() % ((1u << 24) + 1)) / static_cast<float>(1u << 24);
    }

    ScriptedRandom& Ints(const std::vector<int>& values) {
        ints_.insert(ints_.end(), values.begin(), values.end());
        return *this;
    }
    ScriptedRandom& Floats(const std::vector<float>& values) {
        floats_.insert(floats_.end(), values.begin(), values.end());
        return *this;
    }
    int draws() const { return draws_; }
    bool drained() const { return ints_.empty() && floats_.empty(); }

private:
    std::mt19937_64 gen_;
    std::deque<int> ints_;
    std::deque<float> floats_;
    int draws_ = 0;
};

}  // namespace slots::rules::testing
