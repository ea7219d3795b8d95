#pragma once
// Cameras and drawing targets. Headless they are plain data: what a camera shows (projection,
// orthographic size, field of view), where it draws (the screen or a drawing target) and the
// pictures that show a drawing target on screen.
#include <memory>

#include "platform/math.h"
#include "platform/object.h"

namespace platform {

// A picture that a camera draws into.
struct RenderTexture {
    int width = 0;
    int height = 0;
    int depth = 0;  // bits of the depth buffer
    bool released = false;
    // Gives the picture's memory back; a released target is not drawn into any more.
    void Release() { released = true; }
};
using RenderTextureRef = std::shared_ptr<RenderTexture>;

RenderTextureRef CreateRenderTexture(int width, int height, int depth);

class Camera final : public Behaviour<Camera> {
public:
    bool orthographic = true;
    float orthographicSize = 3.6f;  // half the view's height in world units
    float fieldOfView = 60.0f;      // vertical, degrees (perspective)
    RenderTextureRef targetTexture;  // empty: draws to the screen
    bool isMain = false;             // the scene's main camera

    // The size of what it draws into: the drawing target, else the engine's screen.
    int pixelWidth() const;
    int pixelHeight() const;
    // Width over height of what it draws into (1 for a zero height).
    float aspect() const;

    // The first active main camera of the current scene; nullptr when there is none.
    static Camera* main();
};

// A UI picture that shows a drawing target.
class RawImage final : public Behaviour<RawImage> {
public:
    RenderTextureRef texture;
    Color color = Color::White();
    Vec2 size{100, 100};
};

}  // namespace platform
