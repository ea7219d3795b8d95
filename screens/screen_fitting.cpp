/*
 * Adjusts a camera once for the screen's shape, and keeps a scaled render target matched to the
 * size of the raw image that shows it.
 */
#include "screens/screen_fitting.h"

#include <cmath>

#include "platform/engine.h"

namespace slots {

using namespace platform;

void ResetAspect::Awake() {
    auto* camera = gameObject()->GetComponent<Camera>();
    if (!camera) return;
    if (projection == CameraProjection::Orthographic) {
        const auto& engine = Engine::Current();
        // Twice the half-height times 800/480 is the width shown; dividing by the real aspect and
        // halving gives the new half-height. A size of 5 on 1920 x 1080 becomes about 4.69.
        const float size = camera->orthographicSize * 2.0f * 800.0f / 480.0f;
        camera->orthographicSize = size * static_cast<float>(engine.screenHeight) /
                                   static_cast<float>(engine.screenWidth) * 0.5f;
    } else {
        const float aspect = camera->aspect();
        // The extent grows with the tangent of the half angle, not with the angle, so the scaling
        // is done on the tangent.
        const float half = std::tan(camera->fieldOfView * 0.017453292f * 0.5f);
        camera->fieldOfView = 2.0f * std::atan(half / (aspect / 1.4f)) * 57.29578f;
    }
}

void Pixelation::Start() { UpdateLayout(); }

void Pixelation::LateUpdate() {
    auto* raw = gameObject()->GetComponent<RawImage>();
    if (raw && !(raw->size == laidOut_)) UpdateLayout();
}

void Pixelation::UpdateLayout() {
    if (cam && cam->targetTexture) {
        cam->targetTexture->Release();
        cam->targetTexture = nullptr;
    }
    auto* raw = gameObject()->GetComponent<RawImage>();
    if (!raw) return;
    // Noted before the empty-size return, so LateUpdate does not retry every frame while the image
    // has no area.
    laidOut_ = raw->size;
    if (std::lround(raw->size.x) <= 0 || std::lround(raw->size.y) <= 0) return;
    const int w = static_cast<int>(std::lround(raw->size.x * scale));
    const int h = static_cast<int>(std::lround(raw->size.y * scale));
    auto target = CreateRenderTexture(w, h, 24);
    if (cam) cam->targetTexture = target;
    raw->texture = target;
}

}  // namespace slots
