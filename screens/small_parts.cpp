/*
 * Removes an object after a delay, and passes a named trigger on to an animator.
 */
#include "screens/small_parts.h"

#include "platform/scene.h"

namespace slots {

void DelayDestroy::Start() { scene()->Destroy(gameObject(), delayTime); }

void AnimaCtrl::Btn(const std::string& Act) {
    if (DragonAnimator) DragonAnimator->SetTrigger(Act);
}

bool AnimaCtrl::OnMessage(std::string_view name, const platform::MessageArg& arg) {
    // A Btn message without a string is left unhandled.
    if (name != "Btn" || !std::holds_alternative<std::string>(arg)) return false;
    Btn(std::get<std::string>(arg));
    return true;
}

}  // namespace slots
