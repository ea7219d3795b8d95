#include "content/scenes.h"

#include <mutex>

#include "content/machine_scene.h"

namespace slots::content {

void RegisterScenes() {
    static std::once_flag once;
    std::call_once(once, [] { RegisterMachineScenes(); });
}

}  // namespace slots::content
