#pragma once
// Where things land on the logical screen (1280 x 720).
//
// Three coordinate systems meet here:
//  - UI positions: logical pixels, origin at the screen's centre, y up (the scenes' canvas);
//  - the drawing surface: logical pixels, origin top left, y down (SDL's logical size);
//  - world positions: the units of sprite renderers and lines outside the canvas (the reels).
// The world is seen through a fixed orthographic camera of half-height 3.6 units, so one unit
// is 100 logical pixels. In a machine scene the camera looks at the centre of the reels'
// window and puts it at the centre of the main screen's frame (between the top and bottom
// bars); elsewhere it looks where the scene's main camera stands.
#include "platform/math.h"
#include "platform/scene.h"

namespace slots::draw {

inline constexpr int kLogicalWidth = 1280;
inline constexpr int kLogicalHeight = 720;
// Half the height of the world view, in world units.
inline constexpr float kOrthographicSize = 3.6f;
// Sprite pixels per world unit. The generated art is drawn at twice the screen's density, so a
// reel symbol of 192 pixels on a cell scaled 1.4 fills 1.34 of the cell's 1.4 units.
inline constexpr float kSpritePixelsPerUnit = 200.0f;

// UI position -> drawing-surface position, and back.
inline platform::Vec2 UiToSurface(platform::Vec2 ui) {
    return {ui.x + kLogicalWidth / 2.0f, kLogicalHeight / 2.0f - ui.y};
}
inline platform::Vec2 SurfaceToUi(platform::Vec2 s) {
    return {s.x - kLogicalWidth / 2.0f, kLogicalHeight / 2.0f - s.y};
}

// A rectangle on the drawing surface (top-left origin, y down).
struct SurfaceRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(platform::Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    bool Empty() const { return w <= 0 || h <= 0; }
    SurfaceRect Intersect(const SurfaceRect& o) const;
};

// The rectangle of a UI element of `size` whose `pivot` point sits at UI position `at`.
SurfaceRect UiRect(platform::Vec2 at, platform::Vec2 size, platform::Vec2 pivot = {0.5f, 0.5f});

// The world camera of one frame.
struct WorldView {
    platform::Vec2 lookAt{};        // world point at the centre of the view
    platform::Vec2 screenCentre{};  // UI position where that point is drawn
    float pixelsPerUnit = kLogicalHeight / (2.0f * kOrthographicSize);

    platform::Vec2 ToUi(platform::Vec3 world) const {
        return {(world.x - lookAt.x) * pixelsPerUnit + screenCentre.x, (world.y - lookAt.y) * pixelsPerUnit + screenCentre.y};
    }
    platform::Vec2 ToSurface(platform::Vec3 world) const { return UiToSurface(ToUi(world)); }
};

// The reels' window in world units: the visible slots of every reel (hidden slots outside).
struct ReelWindow {
    bool valid = false;
    float left = 0, right = 0, bottom = 0, top = 0;
    platform::Vec2 Centre() const { return {(left + right) / 2, (bottom + top) / 2}; }
};

// The reels' window of the scene's machine; invalid when the scene has no machine with reels.
ReelWindow FindReelWindow(const platform::Scene& scene);
// The camera for this frame of `scene` (see the top of this file).
WorldView ViewForScene(const platform::Scene& scene, const ReelWindow& reels);
// The same with the machine's top and bottom bars already found ("TopBar", "BottomBar"; null
// when the scene has none).
WorldView ViewForScene(const platform::Scene& scene, const ReelWindow& reels, const platform::GameObject* topBar,
                       const platform::GameObject* bottomBar);

}  // namespace slots::draw
