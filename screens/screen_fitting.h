#pragma once
// Fitting the picture to the device's screen: a camera that keeps the view of an 800 x 480
// screen, and a camera drawn through a coarser drawing target for a pixelated look.
#include "platform/camera.h"
#include "platform/math.h"
#include "platform/object.h"

namespace slots {

enum class CameraProjection { Perspective = 0, Orthographic = 1 };

// On creation, refits the camera on its object (nothing without one): an orthographic camera
// keeps the width it shows on an 800 x 480 screen; a perspective one keeps the horizontal
// extent it has at an aspect of 1.4.
class ResetAspect : public platform::Behaviour<ResetAspect> {
public:
    CameraProjection projection = CameraProjection::Perspective;
    void Awake() override;
};

// Makes `cam` draw into a target of the raw image's size times `scale` (rounded), shown by the
// raw image on this object; again whenever that size changes.
class Pixelation : public platform::Behaviour<Pixelation> {
public:
    platform::Camera* cam = nullptr;
    float scale = 1.0f;

    void UpdateLayout();
    void Start() override;
    void LateUpdate() override;

private:
    platform::Vec2 laidOut_{-1, -1};
};

}  // namespace slots
