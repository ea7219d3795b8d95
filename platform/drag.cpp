/*
 * Finds which object on the way up from a starting object takes a wheel turn or a drag, and
 * delivers the drag's begin, move and end events to it. A DragGesture picks its target once, at
 * construction; MoveTo, MoveBy and End then go through Send, which checks before each event that
 * the target still exists and is active. The gesture also writes this thread's pointer state, so
 * game code can poll it as well as receive events.
 */
#include "platform/drag.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"

namespace platform {

namespace {
thread_local PointerState pointer;

bool TakesDrags(const GameObject& obj) {
    if (!obj.activeInHierarchy()) return false;
    for (auto& c : obj.components())
        if (c->isActiveAndEnabled() && dynamic_cast<DragHandler*>(c.get())) return true;
    return false;
}
}  // namespace

PointerState& Pointer() { return pointer; }

bool SendWheel(GameObject* obj, float notches) {
    for (Transform* t = obj ? &obj->transform : nullptr; t; t = t->parent()) {
        // An inactive object is passed over but does not stop the climb, so an active ancestor can
        // still take the turn.
        if (!t->gameObject->activeInHierarchy()) continue;
        for (auto& c : t->gameObject->components())
            if (auto* h = dynamic_cast<WheelHandler*>(c.get()); h && c->isActiveAndEnabled() && h->OnWheel(notches))
                return true;
    }
    return false;
}

GameObject* DragTarget(GameObject* obj) {
    for (Transform* t = obj ? &obj->transform : nullptr; t; t = t->parent())
        if (TakesDrags(*t->gameObject)) return t->gameObject;
    return nullptr;
}

DragGesture::DragGesture(GameObject* obj, Vec2 start) : target_(DragTarget(obj)) {
    if (!target_) return;
    data_ = {start, start, {}};
    // The pointer is set before the begin event, so a handler that polls Pointer() already sees it
    // held at the start position.
    pointer.held = true;
    pointer.position = start;
    Send([&](DragHandler& h) { h.OnBeginDrag(data_); });
}

DragGesture::~DragGesture() { End(); }

template <class F>
void DragGesture::Send(F&& f) {
    GameObject* obj = target_.get();
    if (!obj || !obj->activeInHierarchy()) return;
    // Handlers may add components; walk a snapshot that checks each one is still alive.
    std::vector<Ref<Component>> comps;
    for (auto& c : obj->components()) comps.emplace_back(c.get());
    for (auto& r : comps)
        if (Component* c = r.get(); c && c->isActiveAndEnabled())
            if (auto* h = dynamic_cast<DragHandler*>(c)) f(*h);
}

void DragGesture::MoveBy(Vec2 delta) { MoveTo(data_.position + delta); }

void DragGesture::MoveTo(Vec2 position) {
    if (!target_ || ended_) return;
    data_.delta = position - data_.position;
    data_.position = position;
    pointer.position = position;
    Send([&](DragHandler& h) { h.OnDrag(data_); });
}

void DragGesture::End() {
    if (!target_ || ended_) return;
    // Set before the event goes out: a handler that calls End or MoveTo on this gesture from
    // OnEndDrag then returns at once instead of recursing.
    ended_ = true;
    data_.delta = {};
    Send([&](DragHandler& h) { h.OnEndDrag(data_); });
    pointer.held = false;
}

bool PlayDrag(Engine& engine, GameObject* obj, Vec2 delta, double seconds) {
    DragGesture drag(obj);
    if (!drag.valid()) return false;
    drag.MoveBy({});
    const int rate = engine.targetFrameRate > 0 ? engine.targetFrameRate : 60;
    // At least one step, so a drag of 0 s still moves to its end; 0.5 s at 60 frames per second
    // gives 30 steps.
    const int steps = std::max(1, static_cast<int>(std::lround(std::max(0.0, seconds) * rate)));
    for (int i = 0; i < steps; ++i) {
        engine.Advance(seconds / steps);
        // Positions along the line, so the last one is exactly start + delta.
        const float f = static_cast<float>(i + 1) / static_cast<float>(steps);
        drag.MoveTo(i + 1 == steps ? delta : delta * f);
    }
    drag.End();
    return true;
}

}  // namespace platform
