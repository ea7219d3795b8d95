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
};

// A text label; with richText, "<color=yellow>…</color>" tags colour parts of it.
class Text final : public Behaviour<Text> {
public:
    std::string text;
    Color color = Color::White();
    int fontSize = 28;
    bool richText = true;
    Vec2 size{200, 40};
};

// A clickable control. Press and release come from the pointer; a release over the control
// also clicks it. A control that is not interactable, disabled or on a hidden object ignores
// the pointer.
class Button final : public Behaviour<Button> {
public:
    bool interactable = true;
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
