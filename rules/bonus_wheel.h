#pragma once
// The bonus wheel's draw: the segment is drawn before the wheel turns, big prizes only in rare
// bands.
#include <span>

#include "rules/random_source.h"

namespace slots::rules {

// v at most this: every segment may come up.
inline constexpr float kWheelAnyBand = 0.05f;
// v at most this (and above kWheelAnyBand): prizes up to kWheelBandCap.
inline constexpr float kWheelNoJackpotBand = 0.25f;
inline constexpr double kWheelBandCap = 1'000'000;
// Above kWheelNoJackpotBand: prizes up to kWheelCommonCap.
inline constexpr double kWheelCommonCap = 500'000;

// The segment of `prizes` (credits, in wheel order) the wheel stops on: a uniform segment and a
// band v, both drawn; outside the widest band, a segment whose prize is above the band's cap
// is drawn again until one is within it. -1 for an empty wheel; the first draw stands when no
// prize is within the cap.
int DrawWheelSegment(std::span<const int> prizes, RandomSource& random);

}  // namespace slots::rules
