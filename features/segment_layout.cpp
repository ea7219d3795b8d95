#include "features/segment_layout.h"

#include <cmath>

namespace slots {

void SegmentLayout::Start() {
    const int n = transform()->childCount();
    if (n == 0) return;
    constexpr float kPi = 3.14159265358979f;
    for (int i = 0; i < n; ++i) {
        // The same whole-degree step as the wheel's aim, so the pointer meets each label.
        const float degrees = static_cast<float>(i * (360 / n));
        const float rad = degrees * kPi / 180.0f;
        platform::Transform* child = transform()->GetChild(i);
        child->localPosition = {-radius * std::sin(rad), radius * std::cos(rad), 0};
        child->localEulerAngles = {0, 0, degrees};
    }
}

}  // namespace slots
