/*
 * Registers the machine scenes and then the lobby, once however often RegisterScenes is called.
 */
#include "content/scenes.h"

#include <mutex>

#include "content/lobby_scene.h"
#include "content/machine_scene.h"

namespace slots::content {

void RegisterScenes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterMachineScenes();
        RegisterLobbyScene();
    });
}

}  // namespace slots::content
