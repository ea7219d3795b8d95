#include "features/light_flash.h"

#include "features/light_flash_patterns.h"
#include "platform/engine.h"

namespace slots {

void LightFlash::Awake() {
    lightObjs.clear();
    if (lightsParent) lightsParent->gameObject->GetComponentsInChildren(lightObjs, true);
    RandomAnimate();
}

void LightFlash::RandomAnimate() {
    scene()->scheduler().StopAllOf(this);
    // Reduced motion: the lamps rest (their chasers flash faster than three times a second); the
    // draw is made all the same, so that the presentation stream runs as it always does.
    const bool play = platform::PresentationRandom().Value() <= 0.5f;
    if (!platform::Engine::Current().motion.reducedMotion) AnimateWheel(play);
    Invoke("RandomAnimate", platform::PresentationRandom().Range(5.0f, 10.0f));
}

void LightFlash::AnimateWheel(bool playAnim) { LampPatterns<LightFlash>::Animate(this, playAnim); }

std::array<int, 3> LightFlash::SpinChaserStarts() const {
    const int n = static_cast<int>(lightObjs.size());
    return {0, n / 3, 2 * n / 3};
}

bool LightFlash::OnMessage(std::string_view name, const platform::MessageArg&) {
    if (name != "RandomAnimate") return false;
    RandomAnimate();
    return true;
}

}  // namespace slots
