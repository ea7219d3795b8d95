#pragma once
// Tells when the engine's scene has been replaced: a new scene may be built at the old one's
// address, so the watch also holds a weak token of the old scene's first object.
#include <memory>

#include "platform/scene.h"

namespace slots::desktop {

class SceneWatch {
public:
    // True the first time it sees a scene other than the one it saw last (and for the first).
    bool Changed(const platform::Scene* scene) {
        const bool changed = scene != scene_ || (hadRoot_ && token_.expired()) || !seen_;
        if (changed) {
            seen_ = true;
            scene_ = scene;
            hadRoot_ = scene && !scene->roots().empty();
            token_ = hadRoot_ ? scene->roots().front()->LifeToken() : std::weak_ptr<char>{};
        }
        return changed;
    }

private:
    const platform::Scene* scene_ = nullptr;
    std::weak_ptr<char> token_;
    bool hadRoot_ = false;
    bool seen_ = false;
};

}  // namespace slots::desktop
