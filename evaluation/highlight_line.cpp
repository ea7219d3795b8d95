/*
 * Draws a payline as straight segments through the points in path, with a tag for its win. Awake
 * collects the renderers and tag parts the other methods work on, so it must run first, and path
 * must be filled before DrawLines. Hiding covers segments and tag together, but SetVisible(true)
 * brings back only the segments.
 */
#include "evaluation/highlight_line.h"

#include <array>

namespace slots {

platform::Color PaylineColour(int payline) {
    static constexpr std::array<platform::Color, 9> kColours = {{
        {1.00f, 0.90f, 0.15f, 1},  // yellow
        {1.00f, 0.25f, 0.25f, 1},  // red
        {0.25f, 0.90f, 0.30f, 1},  // green
        {0.15f, 0.85f, 1.00f, 1},  // cyan
        {1.00f, 0.30f, 0.90f, 1},  // magenta
        {1.00f, 0.55f, 0.10f, 1},  // orange
        {0.35f, 0.50f, 1.00f, 1},  // blue
        {1.00f, 0.60f, 0.70f, 1},  // pink
        {0.70f, 0.45f, 1.00f, 1},  // violet
    }};
    const int n = static_cast<int>(kColours.size());
    // Adding n before the second remainder keeps negative input in range, because % takes the
    // dividend's sign: -1 becomes -1 + 9 = 8, while 9 wraps to 0.
    return kColours[static_cast<std::size_t>(((payline % n) + n) % n)];
}

void HighlightLine::Awake() {
    lineRenderers.clear();
    gameObject()->GetComponentsInChildren<platform::LineRenderer>(lineRenderers, true);
    for (auto* l : lineRenderers) {
        l->startWidth = 0.05f;
        l->endWidth = 0.05f;
        l->SetPositionCount(2);
    }
    // A copy finds its own tag (the pointers it was copied with are the original's).
    tagPlate = nullptr;
    tagLabel = nullptr;
    if (platform::Transform* tag = transform()->Find("WinTag")) {
        tagPlate = tag->gameObject->GetComponent<platform::SpriteRenderer>();
        tagLabel = tag->gameObject->GetComponent<platform::Text>();
    }
}

void HighlightLine::DrawLines() {
    // The shorter list sets the limit, so five points need four renderers; writing i + 1 <
    // path.size() avoids the unsigned wrap of size() - 1 on an empty path.
    for (std::size_t i = 0; i < lineRenderers.size() && i + 1 < path.size(); ++i) {
        lineRenderers[i]->SetEnabled(true);
        lineRenderers[i]->SetPosition(0, path[i]);
        lineRenderers[i]->SetPosition(1, path[i + 1]);
    }
}

void HighlightLine::SetVisible(bool on) {
    for (auto* l : lineRenderers) l->SetEnabled(on);
    // The tag shows only once ShowTag has placed it.
    if (!on) {
        if (tagPlate) tagPlate->SetEnabled(false);
        if (tagLabel) tagLabel->SetEnabled(false);
    }
}

void HighlightLine::SetColour(platform::Color colour) {
    for (auto* l : lineRenderers) l->color = colour;
    if (tagLabel) tagLabel->color = colour;
}

void HighlightLine::ShowTag(platform::Vec3 at, const std::string& text) {
    // Without a label the plate stays hidden too.
    if (!tagLabel) return;
    tagLabel->transform()->SetPosition(at);
    if (tagLabel->text != text) tagLabel->text = text;
    tagLabel->SetEnabled(true);
    if (tagPlate) tagPlate->SetEnabled(true);
}

}  // namespace slots
