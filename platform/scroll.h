#pragma once
// A scroll view: a viewport whose content panel follows drags along the enabled axes.
//
// The content's scroll position is its local x and y (its anchored position). Without
// inertia the content stays where the drag leaves it; with inertia it coasts on after the
// drag and slows down by `decelerationRate` per second.
#include "platform/drag.h"
#include "platform/math.h"
#include "platform/object.h"

namespace platform {

class ScrollRect final : public Behaviour<ScrollRect>, public DragHandler, public WheelHandler {
public:
    bool horizontal = true;
    bool vertical = true;
    Transform* content = nullptr;  // the content panel (may be absent: then drags do nothing)
    Vec2 size{};                   // the viewport's width and height
    Vec2 contentSize{};            // the content panel's width and height
    bool inertia = false;
    float decelerationRate = 0.135f;  // share of the speed left after one second of coasting
    Vec2 velocity{};                  // units per second; only with inertia

    // The content's scroll position; nothing without content.
    Vec2 contentPosition() const;
    void SetContentPosition(Vec2 p);
    // Stops any coasting.
    void StopMovement() { velocity = {}; }
    bool dragging() const { return dragging_; }

    // A vertical view moves its content by `wheelStep` a notch, within the content's height
    // (contentSize.y) when that is known; a view that scrolls only sideways takes no wheel.
    float wheelStep = 60;
    bool OnWheel(float notches) override;

    void OnBeginDrag(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnEndDrag(const PointerEventData& e) override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    bool dragging_ = false;
    Vec2 contentStart_{};
    Vec2 lastPosition_{};
    double lastDragTime_ = 0;
};

}  // namespace platform
