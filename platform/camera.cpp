/*
 * Answers size questions from the drawing target while it is set and not released, and from the
 * engine's screen otherwise, so a camera falls back to the screen's size once its target is
 * released.
 */
#include "platform/camera.h"

#include <vector>

#include "platform/engine.h"

namespace platform {

RenderTextureRef CreateRenderTexture(int width, int height, int depth) {
    return std::make_shared<RenderTexture>(RenderTexture{width, height, depth, false});
}

int Camera::pixelWidth() const {
    if (targetTexture && !targetTexture->released) return targetTexture->width;
    return Engine::Current().screenWidth;
}

int Camera::pixelHeight() const {
    if (targetTexture && !targetTexture->released) return targetTexture->height;
    return Engine::Current().screenHeight;
}

float Camera::aspect() const {
    const int h = pixelHeight();
    // A 1280 by 720 target gives about 1.78.
    return h == 0 ? 1.0f : static_cast<float>(pixelWidth()) / static_cast<float>(h);
}

Camera* Camera::main() {
    Scene* scene = Engine::HasCurrent() ? Engine::Current().scene() : nullptr;
    if (!scene) return nullptr;
    for (auto& root : scene->roots()) {
        std::vector<Camera*> cams;
        root->GetComponentsInChildren<Camera>(cams);
        // A main camera that is switched off is passed over, and the search goes on through the
        // later roots.
        for (Camera* c : cams)
            if (c->isMain && c->isActiveAndEnabled()) return c;
    }
    return nullptr;
}

}  // namespace platform
