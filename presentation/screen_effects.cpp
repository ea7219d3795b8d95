/*
 * Passes each request on to a component found on the given object; a null object or a missing
 * component makes the call do nothing.
 */
#include "presentation/screen_effects.h"

#include "screens/animator_3d.h"
#include "screens/motion.h"

namespace slots {

void StartJackpotBurst(platform::GameObject* emitter, float duration) {
    auto* burst = emitter ? emitter->GetComponent<Animator3D>() : nullptr;
    if (!burst) return;
    burst->Duration = duration;
    // Truncated: 1.5 seconds give 37 objects.
    burst->Count = static_cast<int>(duration * 25);
    burst->Run();
}

void SetFloating(platform::GameObject* obj, bool on) {
    if (auto* f = obj ? obj->GetComponent<Floating>() : nullptr) f->SetEnabled(on);
}

}  // namespace slots
