#pragma once
// The mouse on the scene's controls. A press goes to the topmost hit target under the pointer
// (as last drawn) and from there up the tree to the nearest control: a button is pressed, a
// toggle or input field waits for the release. A release over the pressed button clicks it.
// Moving more than a few pixels with the button held starts a drag on the nearest object
// that takes drags (a scroll view); the press then ends without a click.
#include <memory>
#include <vector>

#include "app/desktop/draw_names.h"
#include "draw/scene_drawer.h"
#include "platform/drag.h"
#include "platform/input_field.h"
#include "platform/ui.h"

namespace slots::desktop {

using draw::HitTarget;

class PointerInput {
public:
    // Pixels the pointer may move before a press becomes a drag.
    static constexpr float kDragThreshold = 8;

    // Positions are on the drawing surface; `hits` are the last frame's targets.
    void Press(platform::Vec2 at, const std::vector<HitTarget>& hits);
    void Move(platform::Vec2 at);
    void Release(platform::Vec2 at, const std::vector<HitTarget>& hits);
    // Ends a press or drag without a click (the window lost the pointer, the scene changed).
    void Cancel();

    // The input field that has the keyboard (nullptr: none).
    platform::InputField* focused() const { return focus_.get(); }
    // The mouse wheel turned over `at`: the nearest scroll view or page set there takes it.
    void Wheel(platform::Vec2 at, float notches, const std::vector<HitTarget>& hits);
    void ClearFocus() { focus_ = nullptr; }
    bool pressing() const { return pressing_; }
    bool dragging() const { return drag_ && drag_->valid(); }

    // The topmost live hit target under `at`, or nullptr.
    static platform::GameObject* TopmostAt(platform::Vec2 at, const std::vector<HitTarget>& hits);

private:
    bool pressing_ = false;
    platform::Vec2 pressAt_{};
    platform::Ref<platform::GameObject> hit_;
    platform::Ref<platform::Button> button_;
    platform::Ref<platform::Toggle> toggle_;
    platform::Ref<platform::InputField> field_;
    platform::Ref<platform::InputField> focus_;
    std::unique_ptr<platform::DragGesture> drag_;
};

}  // namespace slots::desktop
