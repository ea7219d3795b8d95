#pragma once
// A line through world points, drawn by the front-end when enabled.
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace platform {

class LineRenderer final : public Behaviour<LineRenderer> {
public:
    std::vector<Vec3> positions;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color color = Color::Yellow();
    int sortingOrder = 10;

    void SetPositionCount(int n) { positions.resize(static_cast<std::size_t>(n < 0 ? 0 : n)); }
    void SetPosition(int i, Vec3 p) {
        if (i >= 0 && i < static_cast<int>(positions.size())) positions[static_cast<std::size_t>(i)] = p;
    }
};

}  // namespace platform
