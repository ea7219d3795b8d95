/*
 * Moves objects over time in three ways: rotation steps on a repeating timer, while Floating and
 * MovingObject advance in Update. MovingObject can also keep its sprites and images switched off
 * until a render time passes, flying on meanwhile.
 */
#include "screens/motion.h"

#include <cmath>

#include "platform/ui.h"

namespace slots {

using namespace platform;

void rotation::clickOn() {
    // Without this, a second clickOn would add another timer and double the turning rate.
    CancelInvoke("rotate");
    InvokeRepeating("rotate", 0, 0.0167);
}

void rotation::clickOff() { CancelInvoke("rotate"); }

void rotation::rotate() { transform()->localEulerAngles = transform()->localEulerAngles + Vec3{xRotation, yRotation, zRotation}; }

bool rotation::OnMessage(std::string_view name, const MessageArg&) {
    if (name == "rotate") rotate();
    else if (name == "clickOn") clickOn();
    else if (name == "clickOff") clickOff();
    else return false;
    return true;
}

void Floating::Start() { originalY = transform()->position().y; }

void Floating::Update() {
    Vec3 p = transform()->position();
    p.y = originalY + static_cast<float>(std::sin(Now() * speed)) * floatStrength;
    transform()->SetPosition(p);
}

void MovingObject::SetRenderDelay(float renderDelay) {
    if (!(renderDelay > 0)) return;
    SetDrawn(false);
    RenderDelay = renderDelay;
    _renderTime = Now() + renderDelay;
}

void MovingObject::Update() {
    const float dt = static_cast<float>(Engine::Current().deltaTime());
    Transform* t = CachedTransform();
    // The move uses the velocity from before this frame's acceleration: with velocity 2,
    // acceleration -4, Speed 2 and dt 0.1 it moves 0.4, then the velocity becomes 1.2.
    t->SetPosition(t->position() + Velocity * (dt * Speed));
    t->localEulerAngles = t->localEulerAngles + Rotation * (dt * Speed);
    Velocity = Velocity + Acceleration * (dt * Speed);
    if (RenderDelay && Now() >= _renderTime) {
        SetDrawn(true);
        RenderDelay.reset();
    }
}

// Hiding records only the parts that were enabled, so showing again leaves alone those that were
// already off. References that have become null are skipped.
void MovingObject::SetDrawn(bool drawn) {
    if (drawn) {
        for (auto& r : hidden_)
            if (Component* c = r.get()) c->SetEnabled(true);
        hidden_.clear();
        return;
    }
    std::vector<SpriteRenderer*> sprites;
    std::vector<Image*> images;
    gameObject()->GetComponentsInChildren(sprites, true);
    gameObject()->GetComponentsInChildren(images, true);
    for (auto* s : sprites)
        if (s->enabled()) {
            s->SetEnabled(false);
            hidden_.emplace_back(s);
        }
    for (auto* i : images)
        if (i->enabled()) {
            i->SetEnabled(false);
            hidden_.emplace_back(i);
        }
}

}  // namespace slots
