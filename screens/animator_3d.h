#pragma once
// An emitter of flying objects in bursts (the jackpot's coin burst): a burst launches Count
// copies of ObjectTemplate over Duration seconds, one at once and then one every
// Duration / Count seconds. Each copy starts somewhere inside the SpawnEllipsoid, flies as a
// MovingObject with random velocity and spin, and is destroyed LifeTime seconds later.
//
// Emitters are known by Name: Animator3D::Run("JackpotBurst") starts the one registered under
// that name. The jackpot sets Duration and Count on its emitter and calls Run().
#include <string>

#include "platform/math.h"
#include "platform/object.h"
#include "screens/motion.h"

namespace slots {

class Animator3D : public TransformCacheBase {
public:
    std::string Name;
    platform::GameObject* ObjectTemplate = nullptr;
    platform::Vec3 SpawnEllipsoid{1, 1, 0};
    int Count = 10;
    float Duration = 1;
    platform::Vec3 MinVelocity{}, MaxVelocity{};
    platform::Vec3 Acceleration{};
    float StartSpeed = 1;
    platform::Vec3 MinStartRotation{}, MaxStartRotation{};
    platform::Vec3 MinRotation{}, MaxRotation{};
    float LifeTime = 2;
    float RenderDelay = 0;
    bool runOnStart = false;

    int _launchedCount = 0;
    int _runCount = 0;  // copies this burst launches
    bool _isRunning = false;
    float _delay = 0;
    double _startTime = 0;

    // Starts a burst of this emitter (a burst already running starts over from 0).
    void Run();
    // Starts the burst of the emitter registered under `name`; logs when there is none.
    static void Run(const std::string& name);
    // Launches one object now.
    void Launch();
    platform::GameObject* Spawn();
    void Emit(platform::GameObject* spawnedObject);
    // Each component drawn uniformly between those of min and max, both included.
    static platform::Vec3 Range(platform::Vec3 min, platform::Vec3 max);

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;
    bool OnMessage(std::string_view name, const platform::MessageArg& arg) override;
    std::unique_ptr<platform::Component> Clone() const override { return std::make_unique<Animator3D>(*this); }
};

}  // namespace slots
