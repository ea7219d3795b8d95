#pragma once
// Layout groups: components that place the children of their object. A layout runs when the
// group is enabled and again after any frame's updates in which the number of active children
// changed or SetLayoutDirty was called. Inactive children take no place.
#include <memory>

#include "platform/math.h"
#include "platform/object.h"

namespace platform {

class LayoutGroup : public Component {
public:
    void OnEnable() override { Relayout(); }
    void LateUpdate() override;
    // Asks for a new layout at the end of this frame.
    void SetLayoutDirty() { dirty_ = true; }
    // Places the children now (also what the checks above call).
    virtual void CalculateLayout() = 0;

private:
    void Relayout();
    bool dirty_ = false;
    int laidOut_ = -1;  // active children at the last layout
};

// Cells in rows of `constraintCount`, left to right, then top to bottom, the grid centred on
// the object.
class GridLayoutGroup final : public LayoutGroup {
public:
    Vec2 cellSize{40, 40};
    Vec2 spacing{4, 4};
    int constraintCount = 5;  // cells per row

    void CalculateLayout() override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<GridLayoutGroup>(*this); }
};

// The number of active children of `t`.
int ActiveChildCount(const Transform& t);

}  // namespace platform
