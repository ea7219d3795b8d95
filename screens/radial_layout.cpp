/*
 * Spaces child transforms evenly along an arc, and turns the parent by the pointer's horizontal
 * movement between drag events.
 */
#include "screens/radial_layout.h"

#include <cmath>

namespace slots {

using namespace platform;

void RadialLayout::CalculateRadial() {
    const int n = transform()->childCount();
    if (AutoAngle && n > 0) {
        // The last child stops one step short of a full turn, or it would land on the first: 4
        // children span 0 to 270 in steps of 90.
        MinAngle = 0;
        MaxAngle = 360.0f - 360.0f / static_cast<float>(n);
    }
    if (n == 0) return;
    const float step = n > 1 ? (MaxAngle - MinAngle) / static_cast<float>(n - 1) : 0.0f;
    float angle = StartAngle;
    for (int i = 0; i < n; ++i) {
        Transform* child = transform()->GetChild(i);
        const float rad = angle * 3.14159265358979f / 180.0f;
        child->localPosition = Vec3{std::cos(rad), std::sin(rad), 0} * fDistance;
        if (AutoFlip) child->localEulerAngles = {0, 0, angle + 90.0f};
        angle += step;
    }
}

void RadialLayout::StartDrag() {
    dragging = true;
    startPos = Pointer().position;
}

void RadialLayout::Dragging() {
    endPos = Pointer().position;
    transform()->localEulerAngles.z += endPos.x - startPos.x;
    // Moving the start along makes each call add only the newest movement.
    startPos = endPos;
}

void RadialLayout::EndDrag() { dragging = false; }

}  // namespace slots
