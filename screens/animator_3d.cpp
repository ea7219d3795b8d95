/*
 * Launches copies of a template spread over time and finds emitters by name. Awake enters the
 * emitter in a per-thread map that the static Run searches; Run() only resets the burst's
 * counters, and Update launches what the clock says is due. A launch goes through Spawn, which
 * places the copy, and Emit, which gives it motion and a lifetime.
 */
#include "screens/animator_3d.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/engine.h"

namespace slots {

using namespace platform;

namespace {
thread_local std::map<std::string, Ref<Animator3D>> emitters;
}

void Animator3D::Awake() { emitters[Name] = this; }

void Animator3D::OnDestroy() {
    // A later emitter with the same Name takes over the entry in Awake, so it is removed only
    // while it still points here.
    auto it = emitters.find(Name);
    if (it != emitters.end() && it->second.get() == this) emitters.erase(it);
}

void Animator3D::OnEnable() {
    if (runOnStart) Run();
}

void Animator3D::Run() {
    _isRunning = true;
    _launchedCount = 0;
    // Reduced motion launches a tenth of the copies (at least one), over the same time.
    _runCount = Engine::Current().motion.reducedMotion && Count > 0 ? std::max(1, Count / 10) : Count;
    // Count 25 over 1 second gives 0.04; reduced motion gives 25 / 10 = 2 copies, 0.5 seconds
    // apart.
    _delay = _runCount > 0 ? Duration / static_cast<float>(_runCount) : 0.0f;
    _startTime = Now();
}

void Animator3D::Run(const std::string& name) {
    auto it = emitters.find(name);
    if (it == emitters.end() || !it->second) {
        Log().Warning("Can't find animation with name: " + name);
        return;
    }
    it->second->Run();
}

void Animator3D::Update() {
    if (!_isRunning) return;
    // Nothing to launch, or no time to spread it over: everything goes at once.
    if (_runCount <= 0) {
        _isRunning = false;
        return;
    }
    const long long elapsed = _delay > 0 ? static_cast<long long>(std::floor((Now() - _startTime) / _delay)) : _runCount;
    // The loop below runs due + 1 times, so the first copy leaves at elapsed 0. With 10 copies 0.1
    // seconds apart, a frame at 0.35 has elapsed 3; if one copy is out, due is 2 and three more
    // go. After that due is -1 until the next step.
    const long long due = elapsed - _launchedCount;
    if (due < 0) return;
    for (long long i = 0; i <= due; ++i) {
        Launch();
        if (++_launchedCount >= _runCount) {
            _isRunning = false;
            return;
        }
    }
}

void Animator3D::Launch() { Emit(Spawn()); }

GameObject* Animator3D::Spawn() {
    GameObject* copy = Instantiate<GameObject>(ObjectTemplate, CachedTransform());
    if (!copy) return nullptr;
    Vec3 p;
    // Redraws until the point falls in the unit ball: (0.5, 0.5, 0.9) sums to 1.31 and is
    // rejected. Scaling then fits it to the ellipsoid.
    do {
        p = {PresentationRandom().Range(-1.0f, 1.0f), PresentationRandom().Range(-1.0f, 1.0f), PresentationRandom().Range(-1.0f, 1.0f)};
    } while (p.x * p.x + p.y * p.y + p.z * p.z > 1.0f);
    copy->transform.localPosition = Vec3::Scale(p, SpawnEllipsoid);
    copy->transform.localEulerAngles = Range(MinStartRotation, MaxStartRotation);
    return copy;
}

void Animator3D::Emit(GameObject* spawnedObject) {
    if (!spawnedObject) return;
    auto* mover = spawnedObject->AddComponent<MovingObject>();
    mover->Velocity = Range(MinVelocity, MaxVelocity);
    mover->Speed = StartSpeed;
    mover->Acceleration = Acceleration;
    mover->Rotation = Range(MinRotation, MaxRotation);
    mover->SetRenderDelay(RenderDelay);
    scene()->Destroy(spawnedObject, LifeTime);
}

Vec3 Animator3D::Range(Vec3 min, Vec3 max) {
    return {PresentationRandom().Range(min.x, max.x), PresentationRandom().Range(min.y, max.y), PresentationRandom().Range(min.z, max.z)};
}

bool Animator3D::OnMessage(std::string_view name, const MessageArg& arg) {
    if (name != "Run") return false;
    if (std::holds_alternative<std::string>(arg)) Run(std::get<std::string>(arg));
    else Run();
    return true;
}

}  // namespace slots
