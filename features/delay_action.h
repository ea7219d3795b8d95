#pragma once
// The feature components' DelayAction: wait some game time, then run an action once. The wait
// belongs to the component, so it is dropped when the component's object is switched off.
#include <functional>

#include "platform/object.h"
#include "platform/routine.h"

namespace slots {

inline platform::RoutineHandle DelayActionOn(platform::Component* owner, float dTime, std::function<void()> action) {
    return platform::StartDelayed(owner, dTime, std::move(action));
}

}  // namespace slots
