#pragma once
// The UI model: plain data that a front-end draws, and controls that take pointer input.
#include <functional>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/sprite.h"

namespace platform {

// A sprite drawn in the world, ordered by sortingOrder (higher above).
class SpriteRenderer final : public Behaviour<SpriteRenderer> {
public:
    SpriteRef sprite;
    Color color = Color::White();
    int sortingOrder = 0;
};

// A UI picture with a colour and a fill fraction (0..1, for bars).
class Image final : public Behaviour<Image> {
public:
    SpriteRef sprite;
    Color color = Color::White();
    float fillAmount = 1.0f;
    Vec2 size{100, 100};
    // The point of the picture that sits at the object's position: (0.5, 0.5) is its centre,
    // (0.5, 0) the middle of its bottom edge. A pivot outside the picture places it away from
    // the object, so turning the object swings the picture round (lamps on a ring, wedges).
    Vec2 pivot{0.5f, 0.5f};
};

// A text label; with richText, "<color=yellow>…</color>" tags colour parts of it.
class Text final : public Behaviour<Text> {
public:
    std::string text;
    Color color = Color::White();
    int fontSize = 28;
    bool richText = true;
    Vec2 size{200, 40};
    // Above 0: a text too large for its box is drawn smaller, down to this size, until it fits.
    int minFontSize = 0;
    // A label in the world (over the reels): drawn through the world camera at its object's
    // position, among the world's sprites and lines (just above its object's own sprite
    // renderer, or at sorting order 0 without one), not over the UI. Sizes stay logical pixels.
    bool inWorld = false;
};

// An on/off control (a tick box, a marked tile); listeners hear every change of state.
class Toggle final : public Behaviour<Toggle> {
public:
    bool isOn = false;
    bool interactable = true;
    Vec2 size{60, 60};

    using ValueListener = std::function<void(bool)>;
    void AddOnValueChanged(ValueListener l) { onValueChanged_.push_back(std::move(l)); }
    // Sets the state; the listeners hear it only when it changed.
    void SetIsOn(bool value) {
        if (isOn == value) return;
        isOn = value;
        auto copy = onValueChanged_;  // a listener may change the listeners
        for (auto& l : copy) l(value);
    }
    // A click flips the state, when the control takes the pointer.
    bool Click() {
        if (!interactable || !isActiveAndEnabled()) return false;
        SetIsOn(!isOn);
        return true;
    }

private:
    std::vector<ValueListener> onValueChanged_;
};

// A clickable control. Press and release come from the pointer; a release over the control
// also clicks it. A control that is not interactable, disabled or on a hidden object ignores
// the pointer.
class Button final : public Behaviour<Button> {
public:
    bool interactable = true;
    // Drawn greyed (with its children) while it takes no click; off for controls whose locked
    // look is their own (an opened chest shows its prize).
    bool dimsWhenLocked = true;
    Vec2 size{160, 60};

    using Listener = std::function<void()>;
    void AddOnClick(Listener l) { onClick_.push_back(std::move(l)); }
    void AddOnPress(Listener l) { onPress_.push_back(std::move(l)); }
    void AddOnRelease(Listener l) { onRelease_.push_back(std::move(l)); }
    void RemoveAllListeners() { onClick_.clear(); onPress_.clear(); onRelease_.clear(); }

    bool Accepts() const { return interactable && isActiveAndEnabled(); }
    // Pointer input; each returns whether the control took it.
    bool PointerDown();
    bool PointerUp(bool over = true);
    bool Click();

private:
    std::vector<Listener> onClick_, onPress_, onRelease_;
    bool pressed_ = false;
};

}  // namespace platform
