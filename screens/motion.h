#pragma once
// Small motion effects: a steady turn, a float up and down, and objects that fly with a
// velocity, an acceleration and a spin (the pieces of a burst).
#include <optional>
#include <type_traits>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/scene.h"

namespace slots {

// Turns its object by (xRotation, yRotation, zRotation) degrees every 0.0167 s while on.
class rotation : public platform::Behaviour<rotation> {
public:
    float xRotation = 0;
    float yRotation = 0;
    float zRotation = 0;

    void Start() override { clickOn(); }
    void OnDisable() override { clickOff(); }
    void clickOn();   // starts (or restarts) the turning, first step at once
    void clickOff();  // stops it
    void rotate();
    bool OnMessage(std::string_view name, const platform::MessageArg& arg) override;
};

// Bobs its object: y = originalY + sin(time * speed) * floatStrength. Switching the component
// off freezes the object where it is; switching it on resumes the bobbing round originalY.
class Floating : public platform::Behaviour<Floating> {
public:
    float originalY = 0;
    float floatStrength = 1;
    float speed = 1;

    void Start() override;
    void Update() override;
};

// Base of components that keep their own transform at hand and copy templates.
class TransformCacheBase : public platform::Component {
public:
    // The object's transform, looked up once and kept.
    platform::Transform* CachedTransform() {
        if (!_transform) _transform = transform();
        return _transform;
    }

    // Copies `source` (under `parent`, keeping its local placement) and returns the copy as a
    // T: the copy itself for a GameObject, else its component T. Nothing for no source; a copy
    // without a T is an error: it is logged and the copy destroyed.
    template <class T>
    T* Instantiate(const platform::GameObject* source, platform::Transform* parent = nullptr) {
        if (!source) return nullptr;
        platform::GameObject* copy = scene()->Instantiate(source, parent, true);
        if (!copy) return nullptr;
        if constexpr (std::is_same_v<T, platform::GameObject>) {
            return copy;
        } else {
            if (T* t = copy->GetComponent<T>()) return t;
            platform::Log().Error("copy of " + source->name + " is not of the type asked for");
            scene()->Destroy(copy);
            return nullptr;
        }
    }

protected:
    platform::Transform* _transform = nullptr;
};

// Flies its object: each frame it moves by Velocity, turns by Rotation (degrees) and speeds
// up by Acceleration, all per second and times Speed. With a render delay it is drawn only
// once the delay has passed.
class MovingObject : public TransformCacheBase {
public:
    platform::Vec3 Velocity{};
    platform::Vec3 Acceleration{};
    platform::Vec3 Rotation{};
    float Speed = 1;
    std::optional<float> RenderDelay;
    double _renderTime = 0;

    // Only for d > 0: hides the object's drawing for d seconds.
    void SetRenderDelay(float renderDelay);
    void Update() override;
    std::unique_ptr<platform::Component> Clone() const override { return std::make_unique<MovingObject>(*this); }

private:
    void SetDrawn(bool drawn);
    std::vector<platform::Ref<platform::Component>> hidden_;
};

}  // namespace slots
