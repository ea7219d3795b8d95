#pragma once
// The payline drawn over the reels: one segment between each pair of consecutive points, in the
// payline's own colour, with a tag beside the line's end that shows what the line won.
#include <string>
#include <vector>

#include "platform/line_renderer.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace slots {

// The colour of payline `payline` (0-based): each of the nine lines its own, far apart from the
// others and from the cells' cream.
platform::Color PaylineColour(int payline);

class HighlightLine : public platform::Behaviour<HighlightLine> {
public:
    std::vector<platform::Vec3> path;  // one point per reel
    std::vector<platform::LineRenderer*> lineRenderers;
    int total = 5;
    // The win tag: a child object "WinTag" (a world label on a dark plate), found at set-up.
    platform::SpriteRenderer* tagPlate = nullptr;
    platform::Text* tagLabel = nullptr;

    // Set-up when the object first becomes active: collect the segments of the object and its
    // children, each two points wide 0.05, and the win tag.
    void Awake() override;
    // Draws segment i from path[i] to path[i + 1].
    void DrawLines();
    void SetVisible(bool on);
    // The segments' and the tag's colour.
    void SetColour(platform::Color colour);
    // Shows `text` on the tag, centred at the world point `at`.
    void ShowTag(platform::Vec3 at, const std::string& text);
};

}  // namespace slots
