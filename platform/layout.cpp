/*
 * Places the active children of a group, and does so again when their count differs from the last
 * layout or the dirty flag is set. A change that keeps the count, such as reordering, needs
 * SetLayoutDirty.
 */
#include "platform/layout.h"

#include <algorithm>

namespace platform {

int ActiveChildCount(const Transform& t) {
    int n = 0;
    for (int i = 0; i < t.childCount(); ++i) n += t.GetChild(i)->gameObject->activeSelf();
    return n;
}

void LayoutGroup::LateUpdate() {
    if (dirty_ || ActiveChildCount(*transform()) != laidOut_) Relayout();
}

void LayoutGroup::Relayout() {
    // Cleared first, so a request made during CalculateLayout survives until the next LateUpdate.
    dirty_ = false;
    laidOut_ = ActiveChildCount(*transform());
    CalculateLayout();
}

void GridLayoutGroup::CalculateLayout() {
    const int perRow = std::max(1, constraintCount);
    const int n = ActiveChildCount(*transform());
    if (n == 0) return;
    const int cols = std::min(perRow, n);
    // Rounds up: 7 children at 5 per row give (7 + 4) / 5 = 2 rows.
    const int rows = (n + perRow - 1) / perRow;
    const float pitchX = cellSize.x + spacing.x, pitchY = cellSize.y + spacing.y;
    const float left = -(static_cast<float>(cols) - 1) * pitchX * 0.5f;
    const float top = (static_cast<float>(rows) - 1) * pitchY * 0.5f;
    int k = 0;
    for (int i = 0; i < transform()->childCount(); ++i) {
        Transform* c = transform()->GetChild(i);
        if (!c->gameObject->activeSelf()) continue;
        c->localPosition.x = left + static_cast<float>(k % perRow) * pitchX;
        c->localPosition.y = top - static_cast<float>(k / perRow) * pitchY;
        ++k;
    }
}

}  // namespace platform
