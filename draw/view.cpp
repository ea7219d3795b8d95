/*
 * Finds the reels' box in world units and turns it into the camera that places world points on the
 * screen. FindReelWindow's result is passed to ViewForScene, which looks at its centre when it is
 * valid and otherwise falls back to the scene's main camera. The rectangle helpers work in surface
 * pixels, and nothing is kept between calls.
 */
#include "draw/view.h"

#include <algorithm>

#include "core/slot_machine.h"
#include "platform/camera.h"
#include "platform/ui.h"
#include "screens/scene_find.h"

namespace slots::draw {

using namespace platform;

SurfaceRect SurfaceRect::Intersect(const SurfaceRect& o) const {
    const float l = std::max(x, o.x), t = std::max(y, o.y);
    const float r = std::min(x + w, o.x + o.w), b = std::min(y + h, o.y + o.h);
    // Rectangles that don't meet give a negative span, clamped to 0 so that Empty() holds: x 0 to
    // 10 against 20 to 25 gives l = 20, r = 10, w = 0.
    return {l, t, std::max(0.0f, r - l), std::max(0.0f, b - t)};
}

SurfaceRect UiRect(Vec2 at, Vec2 size, Vec2 pivot) {
    // The pivot counts from the bottom, as UI y points up, so the top edge lies (1 - pivot.y) of
    // the height above it: a centred 200 x 100 at {0, 0} has its corner at UI {-100, 50}, surface
    // {540, 310}.
    const Vec2 topLeft = UiToSurface({at.x - pivot.x * size.x, at.y + (1 - pivot.y) * size.y});
    return {topLeft.x, topLeft.y, size.x, size.y};
}

ReelWindow FindReelWindow(const Scene& scene) {
    ReelWindow w;
    const SlotMachine* m = FindIn<SlotMachine>(scene);
    if (!m) return w;
    // The visible rows are slots 2, 3 and 4: the window runs from slot 1.5 to slot 4.5.
    const float halfWidth = m->cellSize.x / 2;
    for (const Transform* reel : m->reelTransforms) {
        if (!reel) continue;
        for (float side : {-halfWidth, halfWidth}) {
            for (float slot : {1.5f, 4.5f}) {
                const Vec3 p = reel->TransformPoint({side, 0, slot * m->cellSize.y});
                // The first corner seeds the box; growing it from zeros would pull the world
                // origin in.
                if (!w.valid) {
                    w = {true, p.x, p.x, p.y, p.y};
                } else {
                    w.left = std::min(w.left, p.x);
                    w.right = std::max(w.right, p.x);
                    w.bottom = std::min(w.bottom, p.y);
                    w.top = std::max(w.top, p.y);
                }
            }
        }
    }
    return w;
}

namespace {
// The UI height span of a picture: {bottom, top}.
bool Span(const GameObject* o, float* bottom, float* top) {
    const Image* img = o ? o->GetComponent<Image>() : nullptr;
    if (!img) return false;
    const float y = o->transform.position().y;
    *bottom = y - img->pivot.y * img->size.y;
    *top = y + (1 - img->pivot.y) * img->size.y;
    return true;
}
}  // namespace

WorldView ViewForScene(const Scene& scene, const ReelWindow& reels) {
    return ViewForScene(scene, reels, scene.FindObject("TopBar"), scene.FindObject("BottomBar"));
}

WorldView ViewForScene(const Scene& scene, const ReelWindow& reels, const GameObject* topBar, const GameObject* bottomBar) {
    WorldView v;
    if (reels.valid) {
        v.lookAt = reels.Centre();
        float topBottom = 0, topTop = 0, barBottom = 0, barTop = 0;
        // Without both bars screenCentre stays {0, 0}. With the top bar's lower edge at 300 and
        // the bottom bar's upper edge at -260, it is y = 20.
        if (Span(topBar, &topBottom, &topTop) && Span(bottomBar, &barBottom, &barTop))
            v.screenCentre = {0, (topBottom + barTop) / 2};
        return v;
    }
    for (const auto& root : scene.roots()) {
        if (!root->activeInHierarchy()) continue;
        if (const Camera* cam = root->GetComponentInChildren<Camera>(); cam && cam->isMain) {
            const Vec3 p = cam->transform()->position();
            v.lookAt = {p.x, p.y};
            break;
        }
    }
    return v;
}

}  // namespace slots::draw
