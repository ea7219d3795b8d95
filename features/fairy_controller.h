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
    std::vector<platform::Animator*> animator;   // the characters, 0 and 1
    std::vector<platform::GameObject*> pointObj;  // per character: its path, child 0 the resting place
    std::vector<float> speed;                     // per character: flight duration in seconds
    std::vector<platform::ClipRef> clipaction;    // element 0: the show's sound
    bool wild1Ready = true;                       // character 0 is not flying
    bool wild2Ready = true;                       // character 1 is not flying
    int wildCount = -1;                           // throttle counter

    // Asks character indexWild to fly. Refused (but counted) unless it is the first request or
    // a fifth one since the last that got through, the character exists and is not flying.
    void WildShow(int indexWild);
    // true: the end-of-bonus flight of character 1; false: nothing.
    void WizardMoveOut(bool isOut);
    // Plays the show's sound (called by name 3 s after a flight starts).
    void Sound();
    // Hooks for the characters' animations; no effect.
    void ChangeStateAtk() {}
    void WizardCastSpell() {}
    bool OnMessage(std::string_view name, const platform::MessageArg& arg) override;
};

}  // namespace slots
