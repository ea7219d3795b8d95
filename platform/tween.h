#pragma once
// Tweens: values and transforms moved over game time.
//
//   Tweens::To([&]{ return shown; }, [&](double v){ shown = v; }, target, 3.0)
//       .SetDelay(1.0).OnUpdate([&]{ label->text = Format(shown); });
//
// A tween captures its start value when it begins (after its delay), so a tween appended after
// another starts where that one ended. Its last update lands exactly on its end time. A tween
// whose target object is destroyed dies with it, without callbacks. The default easing is
// out-quad.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace platform {

enum class Ease { Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, OutCubic, OutBack };
float Evaluate(Ease ease, float t);

enum class RotateMode { Fast, FastBeyond360 };

class TweenManager;

// A handle to a tween for setting it up; stale handles do nothing.
class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle(TweenManager* m, std::uint32_t slot, std::uint32_t gen) : m_(m), slot_(slot), gen_(gen) {}
    TweenHandle& SetDelay(double seconds);
    TweenHandle& SetEase(Ease ease);
    // Ties the tween's life to an object: killed with it, and by Kill(target).
    TweenHandle& SetTarget(const Object* target);
    TweenHandle& OnUpdate(std::function<void()> f);
    TweenHandle& OnComplete(std::function<void()> f);
    // Repeats the tween `loops` times in all (-1: for ever).
    TweenHandle& SetLoops(int loops);
    bool IsActive() const;
    void Kill(bool complete = false);
    double Duration() const;  // seconds, delay excluded

private:
    friend class Sequence;
    TweenManager* m_ = nullptr;
    std::uint32_t slot_ = 0;
    std::uint32_t gen_ = 0;
};

// Tweens played one after another.
class Sequence {
public:
    // Appends a tween: it begins when everything appended before has ended.
    Sequence& Append(TweenHandle t);
    double Duration() const { return total_; }

private:
    double total_ = 0;
};

class TweenManager {
public:
    explicit TweenManager(const std::int64_t* nowUs) : now_(nowUs) {}

    TweenHandle To(std::function<double()> getter, std::function<void(double)> setter, double endValue,
                   double duration);
    TweenHandle Move(Transform* t, Vec3 endWorld, double duration);
    TweenHandle LocalMove(Transform* t, Vec3 endLocal, double duration);
    TweenHandle Scale(Transform* t, Vec3 endScale, double duration);
    // Turns the local Euler angles; with FastBeyond360 full turns are kept (720 = two turns).
    TweenHandle Rotate(Transform* t, Vec3 endEuler, double duration, RotateMode mode = RotateMode::Fast);
    // Moves along a Catmull-Rom curve through the given world points (starting where it is).
    TweenHandle Path(Transform* t, std::vector<Vec3> points, double duration);

    // Kills every tween whose target is `target` (without completing them). Returns how many.
    int Kill(const Object* target, bool complete = false);
    int ActiveCount() const;

    // Earliest begin or end time still ahead, INT64_MAX when none.
    std::int64_t NextEvent() const;
    // Brings every tween up to the current time; completions run in creation order.
    void Update();

private:
    friend class TweenHandle;
    friend class Sequence;
    enum class Kind : std::uint8_t { Number, Move, LocalMove, Scale, Rotate, Path };
    struct Tween {
        std::uint32_t gen = 1;
        bool live = false;
        bool begun = false;
        Kind kind = Kind::Number;
        Ease ease = Ease::OutQuad;
        RotateMode rotateMode = RotateMode::Fast;
        std::int64_t createdUs = 0, delayUs = 0, durUs = 0;
        int loops = 1;
        int loopsDone = 0;
        std::function<double()> getter;
        std::function<void(double)> setter;
        double from = 0, to = 0;
        Transform* tf = nullptr;
        std::weak_ptr<char> tfToken;
        bool hasTarget = false;
        const Object* target = nullptr;
        std::weak_ptr<char> targetToken;
        Vec3 vfrom{}, vto{};
        std::vector<Vec3> path;
        std::function<void()> onUpdate, onComplete;
    };
    TweenHandle Add(Tween t);
    Tween* Get(std::uint32_t slot, std::uint32_t gen);
    const Tween* Get(std::uint32_t slot, std::uint32_t gen) const;
    void Apply(Tween& t, float eased);
    void Begin(Tween& t);
    void Finish(std::uint32_t slot, bool runComplete);

    const std::int64_t* now_;
    std::deque<Tween> tweens_;  // stable: callbacks may add tweens while one runs
    std::vector<std::uint32_t> free_;
};

}  // namespace platform
