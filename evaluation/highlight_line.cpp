#include "evaluation/highlight_line.h"

namespace slots {

void HighlightLine::Awake() {
    lineRenderers.clear();
    gameObject()->GetComponentsInChildren<platform::LineRenderer>(lineRenderers, true);
    for (auto* l : lineRenderers) {
        l->startWidth = 0.05f;
        l->endWidth = 0.05f;
        l->SetPositionCount(2);
    }
}

void HighlightLine::DrawLines() {
    for (std::size_t i = 0; i < lineRenderers.size() && i + 1 < path.size(); ++i) {
        lineRenderers[i]->SetEnabled(true);
        lineRenderers[i]->SetPosition(0, path[i]);
        lineRenderers[i]->SetPosition(1, path[i + 1]);
    }
}

void HighlightLine::SetVisible(bool on) {
    for (auto* l : lineRenderers) l->SetEnabled(on);
}

}  // namespace slots
