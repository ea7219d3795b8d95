/*
 * Turns mouse events into presses, clicks, drags, wheel turns and keyboard focus on the scene's
 * controls. Press remembers the object that was hit and its nearest control, Move may trade that
 * press for a drag, and Release or Cancel ends whichever is under way. Hit targets come in drawing
 * order, so searches for the topmost one run from the back of the list.
 */
#include "app/desktop/pointer_input.h"

#include <cmath>

#include "platform/drag.h"

namespace slots::desktop {

using namespace platform;

namespace {

// The control the pointer reaches from `obj`: the nearest one up the tree, of any kind.
void NearestControl(GameObject* obj, Button** button, Toggle** toggle, InputField** field) {
    *button = nullptr;
    *toggle = nullptr;
    *field = nullptr;
    // An object whose controls are all disabled is passed over, so the press can reach an enabled
    // one further up. A null object skips the loop and leaves all three results null.
    for (Transform* t = obj ? &obj->transform : nullptr; t; t = t->parent()) {
        GameObject* o = t->gameObject;
        auto* b = o->GetComponent<Button>();
        auto* g = o->GetComponent<Toggle>();
        auto* f = o->GetComponent<InputField>();
        if ((b && b->isActiveAndEnabled()) || (g && g->isActiveAndEnabled()) || (f && f->isActiveAndEnabled())) {
            *button = b && b->isActiveAndEnabled() ? b : nullptr;
            *toggle = g && g->isActiveAndEnabled() ? g : nullptr;
            *field = f && f->isActiveAndEnabled() ? f : nullptr;
            return;
        }
    }
}

// Whether `at` is over `obj` as the last frame drew it.
bool Over(const GameObject* obj, Vec2 at, const std::vector<HitTarget>& hits) {
    // The object need not be topmost here: a release counts even if something else was drawn over
    // the control since the press.
    for (const HitTarget& h : hits)
        if (h.object.get() == obj && h.rect.Contains(at) && h.clip.Contains(at)) return true;
    return false;
}

}  // namespace

GameObject* PointerInput::TopmostAt(Vec2 at, const std::vector<HitTarget>& hits) {
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
        GameObject* o = it->object.get();
        if (o && o->activeInHierarchy() && it->rect.Contains(at) && it->clip.Contains(at)) return o;
    }
    return nullptr;
}

void PointerInput::Wheel(Vec2 at, float notches, const std::vector<HitTarget>& hits) {
    // Every target under the pointer, topmost first, until one takes the turn.
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
        GameObject* o = it->object.get();
        if (o && o->activeInHierarchy() && it->rect.Contains(at) && it->clip.Contains(at) && SendWheel(o, notches)) return;
    }
}

void PointerInput::Press(Vec2 at, const std::vector<HitTarget>& hits) {
    // A press whose release never arrived is ended first, so its button does not stay down.
    Cancel();
    pressing_ = true;
    pressAt_ = at;
    Pointer() = {true, SurfaceToUi(at)};
    GameObject* top = TopmostAt(at, hits);
    hit_ = top;
    Button* b = nullptr;
    Toggle* g = nullptr;
    InputField* f = nullptr;
    NearestControl(top, &b, &g, &f);
    // A button that refuses the press is not remembered, so the release will not reach it.
    if (b && b->PointerDown()) button_ = b;
    toggle_ = g;
    field_ = f;
    // A press anywhere but on the focused field takes the keyboard away from it.
    if (focus_.get() != f) focus_ = nullptr;
}

void PointerInput::Move(Vec2 at) {
    if (!pressing_) return;
    Pointer().position = SurfaceToUi(at);
    if (drag_) {
        drag_->MoveTo(SurfaceToUi(at));
        return;
    }
    const float dx = at.x - pressAt_.x, dy = at.y - pressAt_.y;
    // Moving by (6, 5) is about 7.8 and still a press; (6, 6) is about 8.5 and tries to start a
    // drag.
    if (std::sqrt(dx * dx + dy * dy) < kDragThreshold) return;
    GameObject* target = DragTarget(hit_.get());
    // With nothing to drag the press stays as it was, and the next move tries again.
    if (!target) return;
    // The drag takes over: the pressed control is let go without a click.
    if (Button* b = button_.get()) b->PointerUp(false);
    button_ = nullptr;
    toggle_ = nullptr;
    field_ = nullptr;
    // The gesture begins at the press point and is then moved to the current one, so the distance
    // spent reaching the threshold is not lost.
    drag_ = std::make_unique<DragGesture>(target, SurfaceToUi(pressAt_));
    drag_->MoveTo(SurfaceToUi(at));
}

void PointerInput::Release(Vec2 at, const std::vector<HitTarget>& hits) {
    if (!pressing_) return;
    pressing_ = false;
    if (drag_) {
        drag_->MoveTo(SurfaceToUi(at));
        drag_->End();
        drag_.reset();
    }
    // After a drag these three references are already empty, so a drag ends without a click or a
    // change of focus.
    if (Button* b = button_.get()) b->PointerUp(Over(b->gameObject(), at, hits));
    if (Toggle* g = toggle_.get(); g && Over(g->gameObject(), at, hits)) g->Click();
    if (InputField* f = field_.get(); f && Over(f->gameObject(), at, hits)) focus_ = f;
    button_ = nullptr;
    toggle_ = nullptr;
    field_ = nullptr;
    hit_ = nullptr;
    Pointer() = {false, SurfaceToUi(at)};
}

// Does no harm when nothing is pressed. The keyboard focus is left as it is; only the press and
// the drag end.
void PointerInput::Cancel() {
    if (drag_) {
        drag_->End();
        drag_.reset();
    }
    if (Button* b = button_.get()) b->PointerUp(false);
    button_ = nullptr;
    toggle_ = nullptr;
    field_ = nullptr;
    hit_ = nullptr;
    pressing_ = false;
    Pointer().held = false;
}

}  // namespace slots::desktop
