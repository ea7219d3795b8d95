#pragma once
// The wild show: a character flies across the screen on a curve. One request in five gets
// through, counted over both characters.
#include <vector>

#include "platform/animator.h"
#include "platform/object.h"
#include "platform/sound.h"

namespace slots {

class FairyController : public platform::Behaviour<FairyController> {
public:
    static thread_local FairyController* Instance;

    std::vector<platform::Animator*> animator;   // the characters, 0 and 1
    std::vector<platform::GameObject*> pointObj;  // per character: its path, child 0 the resting place
    std::vector<float> speed;                     // per character: flight duration in seconds
    std::vector<platform::ClipRef> clipaction;    // element 0: the show's sound
    bool wild1Ready = true;
    bool wild2Ready = true;
    int wildCount = -1;

    void Awake() override { Instance = this; }
    void OnDestroy() override {
        if (Instance == this) Instance = nullptr;
    }

    void WildShow(int indexWild);
    void WirzadMoveOut(bool isOut);
    void Sound();
    void ChangeStateAtk() {}
    void WirzadCastSpell() {}
    bool OnMessage(std::string_view name, const platform::MessageArg& arg) override;
};

}  // namespace slots
