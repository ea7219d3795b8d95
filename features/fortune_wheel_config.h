#pragma once
// The coin fortune wheel's settings: the prizes of its segments, the segment template, the
// tick sound, the turn's length and speed curve and the lamp pictures. When created it lays
// out one segment per prize (copies of the template), labelled with the prize.
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/sound.h"
#include "platform/sprite.h"

namespace slots {

// A curve through keys with tangents (cubic Hermite between keys, flat beyond the ends).
struct AnimationCurve {
    struct Key {
        float time = 0;
        float value = 0;
        float inTangent = 0;
        float outTangent = 0;
    };
    std::vector<Key> keys;  // in time order

    float Evaluate(float t) const;
    // Straight from (0, 0) to (1, 1).
    static AnimationCurve Linear();
    // From (0, 0) to (1, 1), leaving at `startSlope` and arriving flat: a turn that slows down.
    static AnimationCurve EaseOut(float startSlope = 2.0f);
};

class FortuneWheelConfig : public platform::Behaviour<FortuneWheelConfig> {
public:
    std::vector<int> prizes = std::vector<int>(8, 0);
    platform::GameObject* wheelPart = nullptr;  // segment template (with a WheelPart)
    platform::ClipRef tingSound;
    int speedMultiplier = 5;  // full turns of every spin
    int duration = 5;         // seconds of every spin
    std::vector<platform::SpriteRef> illuminatiDots;  // lamp off, lamp on
    AnimationCurve animationCurve = AnimationCurve::EaseOut();

    // The configuration of the current scene, found on first use.
    static FortuneWheelConfig* Get();
    // "3,000": thousands grouped, no decimals.
    static std::string GetValueFormated(int value);

    void Awake() override;
};

}  // namespace slots
