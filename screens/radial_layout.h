#pragma once
// Places the children of its object on a circle, and turns the circle under a horizontal drag
// (one degree per screen unit).
#include "platform/drag.h"
#include "platform/layout.h"
#include "platform/math.h"

namespace slots {

class RadialLayout : public platform::LayoutGroup, public platform::DragHandler {
public:
    float fDistance = 100;
    float MinAngle = 0;
    float MaxAngle = 360;
    float StartAngle = 0;
    bool AutoAngle = false;
    bool AutoFlip = false;
    platform::Vec2 startPos{};
    platform::Vec2 endPos{};
    bool dragging = false;

    // Child i at StartAngle + i steps, the steps spreading MinAngle..MaxAngle over the children.
    void CalculateRadial();
    void CalculateLayout() override { CalculateRadial(); }

    void StartDrag();
    void Dragging();
    void EndDrag();
    void OnBeginDrag(const platform::PointerEventData&) override { StartDrag(); }
    void OnDrag(const platform::PointerEventData&) override { Dragging(); }
    void OnEndDrag(const platform::PointerEventData&) override { EndDrag(); }

    std::unique_ptr<platform::Component> Clone() const override { return std::make_unique<RadialLayout>(*this); }
};

}  // namespace slots
