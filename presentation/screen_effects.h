#pragma once
// Effects of the machine screen that other components carry out.
#include "platform/object.h"

namespace slots {

// Starts the burst emitter on `emitter` for `duration` seconds with 25 objects a second.
void StartJackpotBurst(platform::GameObject* emitter, float duration);
// Switches the gentle floating motion of an object off or on.
void SetFloating(platform::GameObject* obj, bool on);

}  // namespace slots
