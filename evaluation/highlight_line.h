#pragma once
// The payline drawn over the reels: one segment between each pair of consecutive points.
#include <vector>

#include "platform/line_renderer.h"
#include "platform/math.h"
#include "platform/object.h"

namespace slots {

class HighlightLine : public platform::Behaviour<HighlightLine> {
public:
    std::vector<platform::Vec3> path;  // one point per reel
    std::vector<platform::LineRenderer*> lineRenderers;
    int total = 5;

    // Set-up when the object first becomes active: collect the segments of the object and its
    // children, each two points wide 0.05.
    void Awake() override;
    // Draws segment i from path[i] to path[i + 1].
    void DrawLines();
    void SetVisible(bool on);
};

}  // namespace slots
