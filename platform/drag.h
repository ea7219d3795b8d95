#pragma once
// Pointer drags: the events a drag delivers to the object it starts on, the primary pointer's
// state, and a driver that plays a drag over game time (tests and the QA driver; a front-end
// feeds real pointer moves through DragGesture).
#include "platform/math.h"
#include "platform/object.h"

namespace platform {

class Engine;

struct PointerEventData {
    Vec2 position;       // where the pointer is now (logical screen pixels)
    Vec2 pressPosition;  // where the drag began
    Vec2 delta;          // movement since the previous event of this drag
};

// Components that take drags implement this; every enabled one on the receiving object gets
// each event, in component order.
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& e) { (void)e; }
    virtual void OnDrag(const PointerEventData& e) { (void)e; }
    virtual void OnEndDrag(const PointerEventData& e) { (void)e; }
};

// Components that take the mouse wheel implement this: `notches` up (positive) or down.
class WheelHandler {
public:
    virtual ~WheelHandler() = default;
    // Whether it used the turn (else it goes on to the objects above).
    virtual bool OnWheel(float notches) = 0;
};

// Turns the wheel over `obj`: the nearest enabled WheelHandler on it or above it that takes
// the turn gets it; false when none does.
bool SendWheel(GameObject* obj, float notches);

// The primary pointer of this thread's game: held while a drag or a press is on.
struct PointerState {
    bool held = false;
    Vec2 position{};
};
PointerState& Pointer();

// The object that receives a drag starting on `obj`: obj itself or its nearest ancestor that
// has an enabled DragHandler on an active object; nullptr when there is none.
GameObject* DragTarget(GameObject* obj);

// One drag, from its begin to its end. Events go to the target while it stays active; a
// gesture ends by itself when it goes out of scope.
class DragGesture {
public:
    // Begins a drag on DragTarget(obj) with the pointer at `start` (no target: does nothing).
    explicit DragGesture(GameObject* obj, Vec2 start = {});
    ~DragGesture();
    DragGesture(const DragGesture&) = delete;
    DragGesture& operator=(const DragGesture&) = delete;

    bool valid() const { return static_cast<bool>(target_); }
    GameObject* target() const { return target_.get(); }
    // Moves the pointer by `delta`, or to `position`: one drag event.
    void MoveBy(Vec2 delta);
    void MoveTo(Vec2 position);
    // Ends the drag (once); the pointer is released.
    void End();

private:
    template <class F>
    void Send(F&& f);
    Ref<GameObject> target_;
    PointerEventData data_{};
    bool ended_ = false;
};

// Plays a drag of `delta` on the object `obj` over `seconds` of game time: the begin and a
// first, still drag event now, then one drag event after each frame that moves the pointer
// an equal share, and the end once `seconds` have passed. False when nothing takes drags there.
bool PlayDrag(Engine& engine, GameObject* obj, Vec2 delta, double seconds);

}  // namespace platform
