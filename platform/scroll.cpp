/*
 * Moves a content panel under a viewport by writing its local x and y. A drag places the content
 * and, with inertia, keeps a smoothed velocity; once the drag ends, LateUpdate spends that
 * velocity frame by frame. A wheel notch moves the content directly and cancels coasting.
 */
#include "platform/scroll.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"

namespace platform {

Vec2 ScrollRect::contentPosition() const {
    if (!content) return {};
    return {content->localPosition.x, content->localPosition.y};
}

void ScrollRect::SetContentPosition(Vec2 p) {
    if (!content) return;
    content->localPosition.x = p.x;
    content->localPosition.y = p.y;
}

void ScrollRect::OnBeginDrag(const PointerEventData& e) {
    (void)e;
    if (!content) return;
    dragging_ = true;
    velocity = {};
    contentStart_ = contentPosition();
    lastPosition_ = contentStart_;
    lastDragTime_ = Engine::Current().time();
}

void ScrollRect::OnDrag(const PointerEventData& e) {
    if (!dragging_ || !content) return;
    const Vec2 moved = e.position - e.pressPosition;
    Vec2 p = contentPosition();
    // Offsets count from where the drag began, so per-event rounding does not add up.
    if (horizontal) p.x = contentStart_.x + moved.x;
    if (vertical) p.y = contentStart_.y + moved.y;
    SetContentPosition(p);
    if (inertia) {
        const double now = Engine::Current().time();
        const double dt = now - lastDragTime_;
        if (dt > 0) {
            const Vec2 v = (p - lastPosition_) * static_cast<float>(1.0 / dt);
            // The newest speed weighs more the longer the gap: 0.02 s blends in 20%, 0.1 s or more
            // replaces the old velocity.
            const float k = static_cast<float>(std::min(1.0, dt * 10));
            velocity = velocity + (v - velocity) * k;
        }
        lastDragTime_ = now;
    }
    lastPosition_ = p;
}

void ScrollRect::OnEndDrag(const PointerEventData& e) {
    (void)e;
    // The velocity stays, for LateUpdate to coast on.
    dragging_ = false;
}

void ScrollRect::LateUpdate() {
    if (dragging_ || !inertia || !content || (velocity.x == 0 && velocity.y == 0)) return;
    const float dt = static_cast<float>(Engine::Current().deltaTime());
    Vec2 p = contentPosition();
    if (horizontal) p.x += velocity.x * dt;
    if (vertical) p.y += velocity.y * dt;
    SetContentPosition(p);
    // Raising to dt makes the decay independent of frame rate: two half-second frames slow it as
    // much as one full second.
    velocity = velocity * std::pow(decelerationRate, dt);
    if (std::fabs(velocity.x) < 1 && std::fabs(velocity.y) < 1) velocity = {};
}

bool ScrollRect::OnWheel(float notches) {
    if (!vertical || !content) return false;
    Vec2 p = contentPosition();
    // A notch up shows what lies above: the content moves down.
    p.y -= notches * wheelStep;
    // Content 500 high in a 300 view may move 0 to 200; shorter content is held at 0.
    const float room = contentSize.y > size.y ? contentSize.y - size.y : 0.0f;
    if (contentSize.y > 0) p.y = std::clamp(p.y, 0.0f, room);
    SetContentPosition(p);
    velocity = {};
    return true;
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity = {};
}

}  // namespace platform
