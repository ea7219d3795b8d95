#pragma once
// One-purpose components: a lamp that exposes its picture, an object that removes itself
// after a while, controls that fire an animation trigger, and an object that starts another's
// effect when it shows.
#include <string>

#include "platform/animator.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace slots {

// A lamp: keeps the picture of its own object (the lamp rings switch its sprite).
class DotLight : public platform::Behaviour<DotLight> {
public:
    platform::Image* spRend = nullptr;
    void Awake() override { spRend = gameObject()->GetComponent<platform::Image>(); }
};

// Destroys its object delayTime seconds after it starts.
class DelayDestroy : public platform::Behaviour<DelayDestroy> {
public:
    float delayTime = 2;
    void Start() override;
};

// Fires the animation trigger named by the control on DragonAnimator.
class AnimaCtrl : public platform::Behaviour<AnimaCtrl> {
public:
    platform::Animator* DragonAnimator = nullptr;
    void Btn(const std::string& Act);
    bool OnMessage(std::string_view name, const platform::MessageArg& arg) override;
};

// Sends `message` to `target` each time its own object becomes active: a scene starts one
// effect with another (the coin shower with the big-win panel).
class MessageOnEnable : public platform::Behaviour<MessageOnEnable> {
public:
    platform::GameObject* target = nullptr;
    std::string message;
    void OnEnable() override {
        if (target) target->SendMessage(message);
    }
};

}  // namespace slots
