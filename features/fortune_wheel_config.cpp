/*
 * Evaluates the wheel's turn curve and fills the wheel with its segments. Awake runs once to label
 * the template and its copies, while the curve functions hold no state and can be called at any
 * time.
 */
#include "features/fortune_wheel_config.h"

#include <algorithm>

#include "features/wheel_part.h"
#include "platform/format.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "screens/copy_refs.h"
#include "screens/scene_find.h"

namespace slots {

using namespace platform;

float AnimationCurve::Evaluate(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // The two end checks leave t strictly between the outer keys, so with keys in time order the
    // scan stops inside the list and keys[i - 1] lies before t.
    std::size_t i = 1;
    while (i < keys.size() && keys[i].time < t) ++i;
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    const float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    const float s = (t - a.time) / dt, s2 = s * s, s3 = s2 * s;
    // Tangents are slopes per unit of time, so dt scales them to the segment. EaseOut(2) at t =
    // 0.5 gives 0.125 * 2 + 0.5 * 1 = 0.75.
    return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * dt * a.outTangent + (-2 * s3 + 3 * s2) * b.value +
           (s3 - s2) * dt * b.inTangent;
}

AnimationCurve AnimationCurve::Linear() { return {{{0, 0, 1, 1}, {1, 1, 1, 1}}}; }

AnimationCurve AnimationCurve::EaseOut(float startSlope) { return {{{0, 0, startSlope, startSlope}, {1, 1, 0, 0}}}; }

FortuneWheelConfig* FortuneWheelConfig::Get() {
    static thread_local Ref<FortuneWheelConfig> found;
    return FindOnce(found);
}

std::string FortuneWheelConfig::GetValueFormated(int value) { return FormatMoney(value); }

void FortuneWheelConfig::Awake() {
    if (!wheelPart) return;
    Transform* parent = wheelPart->transform.parent();
    auto label = [](WheelPart* part, int index, int prize) {
        if (!part) return;
        part->index = index;
        if (Text* t = InCopy(*part, part->valueText)) t->text = std::to_string(prize);
        part->gameObject()->SetActive(true);
    };
    // Starts at 1 because the template itself serves as segment 0.
    for (std::size_t i = 1; i < prizes.size(); ++i) {
        GameObject* copy = scene()->Instantiate(wheelPart, parent, true);
        label(copy->GetComponent<WheelPart>(), static_cast<int>(i), prizes[i]);
    }
    if (!prizes.empty()) label(wheelPart->GetComponent<WheelPart>(), 0, prizes[0]);
}

}  // namespace slots
