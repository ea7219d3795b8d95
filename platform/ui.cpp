#include "platform/ui.h"

namespace platform {
namespace {
void Fire(const std::vector<Button::Listener>& ls) {
    auto copy = ls;  // a listener may change the listeners
    for (auto& l : copy) l();
}
}  // namespace

bool Button::PointerDown() {
    if (!Accepts()) return false;
    pressed_ = true;
    Fire(onPress_);
    return true;
}

bool Button::PointerUp(bool over) {
    if (!pressed_) return false;
    pressed_ = false;
    // A release reaches the listeners even when the control was locked meanwhile (the press
    // handler may hold a timer to cancel); only the click needs the control to accept it.
    Fire(onRelease_);
    if (over && Accepts()) Fire(onClick_);
    return true;
}

bool Button::Click() {
    if (!Accepts()) return false;
    Fire(onClick_);
    return true;
}

}  // namespace platform
