#pragma once
// Random numbers: integer draws from a half-open range, float draws from a closed one.
// Seedable; tests queue the exact values that the next draws return.
#include <cstdint>
#include <deque>
#include <random>

namespace platform {

class RandomService {
public:
    explicit RandomService(std::uint64_t seed = 1) : gen_(seed) {}
    void Seed(std::uint64_t seed) { gen_.seed(seed); }

    // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    // A queued integer is returned as it is when it lies in the range, else clamped into it.
    int Range(int minInclusive, int maxExclusive);
    // Uniform float in [0, 1], both ends included. Queued floats come first.
    float Value();
    // Uniform float in [min, max], both ends included (a queued float v gives min + v(max-min)).
    float Range(float minInclusive, float maxInclusive);

    void QueueValue(float v) { floats_.push_back(v); }
    void QueueInt(int v) { ints_.push_back(v); }
    std::size_t QueuedValues() const { return floats_.size(); }
    std::size_t QueuedInts() const { return ints_.size(); }
    void ClearQueues() { floats_.clear(); ints_.clear(); }

    std::uint64_t draws() const { return draws_; }

private:
    std::mt19937_64 gen_;
    std::deque<float> floats_;
    std::deque<int> ints_;
    std::uint64_t draws_ = 0;
    std::uint64_t limitSpan_ = 0, limit_ = 0;  // the rejection limit of the last integer range
};

}  // namespace platform
