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
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <queue>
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
    // Room for kReserved tweens is made at once: a reel's roll steps, a coin flight and a lamp
    // ring together stay within it, so their frames do not grow the manager.
    explicit TweenManager(const std::int64_t* nowUs);
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    TweenHandle To(std::function<double()> getter, std::function<void(double)> setter, double endValue,
                   double duration);
    TweenHandle Move(Transform* t, Vec3 endWorld, double duration);
    TweenHandle LocalMove(Transform* t, Vec3 endLocal, double duration) {
        return LocalMove(t, endLocal, duration, Ease::OutQuad);
    }
    // The same with its easing given at once (as SetEase right after).
    TweenHandle LocalMove(Transform* t, Vec3 endLocal, double duration, Ease ease);
    TweenHandle Scale(Transform* t, Vec3 endScale, double duration);
    // Turns the local Euler angles; with FastBeyond360 full turns are kept (720 = two turns).
    TweenHandle Rotate(Transform* t, Vec3 endEuler, double duration, RotateMode mode = RotateMode::Fast);
    // Moves along a Catmull-Rom curve through the given world points (starting where it is).
    TweenHandle Path(Transform* t, std::vector<Vec3> points, double duration);

    // Kills every tween whose target is `target` (without completing them). Returns how many.
    int Kill(const Object* target, bool complete = false);
    int ActiveCount() const;
    // Something outside the tweens changed what they act on: the next update at this instant
    // runs again.
    void Touch() { dirty_ = true; }
    // `o` is being destroyed: its tweens end, without callbacks, at the next update.
    void TargetDestroyed(const Object* o);

    // For headless runs that draw nothing: a transform tween with no update callback and no
    // loops skips its steps in between and only takes its start and end values, at the same
    // instants as ever (callbacks, completions and NextEvent are unchanged; only what an
    // object shows while it moves is not computed). Off by default.
    void SetSkipInBetween(bool skip);

    // Earliest begin or end time still ahead, INT64_MAX when none.
    std::int64_t NextEvent() const;
    // Brings every tween up to the current time, in slot order. A second call at the same
    // instant does nothing unless a tween was added, changed, killed or completed with a
    // callback, an object was destroyed, or a loop restarted since: then it runs again (game
    // code between two updates of one instant does not move what a tween moves; update
    // callbacks show values and may run once rather than twice).
    void Update();

private:
    friend class TweenHandle;
    friend class Sequence;
    enum class Kind : std::uint8_t { Number, Move, LocalMove, Scale, Rotate, Path };
    struct Tween {
        // What updates read; the callbacks and the path are kept apart (Cold), since most
        // tweens have none.
        // (What every visit reads comes first, in one cache line.)
        std::int64_t createdUs = 0, delayUs = 0, durUs = 0;
        std::int64_t dueAt = 0;  // when a tween that skips its steps is visited next
        std::uint32_t gen = 1;
        std::uint32_t slot = 0;
        int loops = 1;
        int loopsDone = 0;
        bool live = false;
        bool begun = false;
        bool hasTarget = false;
        bool dead = false;  // its target or moved object was destroyed: it ends at the next update
        bool cold = false;      // something of its Cold part is set
        bool hasUpdate = false;  // an update callback is set
        bool scheduled = false;  // listed in due_ at dueAt
        Kind kind = Kind::Number;
        Ease ease = Ease::OutQuad;
        RotateMode rotateMode = RotateMode::Fast;
        Transform* tf = nullptr;
        const Object* target = nullptr;
        const Object* moved = nullptr;  // the moved object when the target is another one
        Vec3 vfrom{}, vto{};
        double from = 0, to = 0;
    };
    struct Cold {
        std::function<double()> getter;
        std::function<void(double)> setter;
        std::vector<Vec3> path;
        std::function<void()> onUpdate, onComplete;
    };
    // Tweens that skip their steps, by the time they are due (their begin, then their end):
    // few times at once, each shared by the tweens started together.
    struct DueEntry {
        std::uint32_t slot, gen;
    };
    struct DueTime {  // (small and plain: listing a time moves only these)
        std::int64_t at;
        std::uint32_t list;  // its entries: dueLists_[list]
    };
    // A tween in a free slot (the newest freed one first), live from its creation time.
    Tween& NewTween(Kind kind, double duration);
    std::uint32_t NewSlot();  // a slot never used before (NewTween's rare case)
    TweenHandle HandleOf(const Tween& t, std::uint32_t slot) { return TweenHandle(this, slot, t.gen); }
    Tween* Get(std::uint32_t slot, std::uint32_t gen);
    const Tween* Get(std::uint32_t slot, std::uint32_t gen) const;
    Tween* Edit(std::uint32_t slot, std::uint32_t gen);  // Get, for a change
    // After a change through Edit.
    void Edited(std::uint32_t slot) {
        Tween& t = At(slot);
        if (!t.live) return;
        const bool skips = Skips(t);
        SetBit(stepBits_, slot, !skips);
        if (!skips) t.scheduled = false;
        // Already listed at the time it would be listed at again: the entry stands.
        else if (!t.scheduled || t.dueAt != NextTimeOf(t)) Schedule(slot);
        dirty_ = true;
    }
    // What Edited does for a tween just made (no delay, one loop, no callback yet): its slot's
    // step bit is clear (as every freed slot's) and it is not listed yet.
    void Fresh(std::uint32_t slot) {
        if (Skips(At(slot))) Schedule(slot);
        else SetBit(stepBits_, slot, true);
    }
    static void Watch(const Object* o, int d) {  // a tween starts or stops acting on o
        if (o) o->tweenRefs_ = static_cast<std::uint32_t>(static_cast<int>(o->tweenRefs_) + d);
    }
    // What every ending does once the Cold part is let go: the slot is freed.
    void Release(Tween& t, std::uint32_t slot) {
        if (!t.dead) {
            if (t.hasTarget) Watch(t.target, -1);
            Watch(t.moved, -1);
        }
        t.live = false;
        t.dead = false;
        ++t.gen;
        t.hasUpdate = false;
        SetBit(liveBits_, slot, false);
        SetBit(stepBits_, slot, false);
        free_.push_back(slot);
    }
    void Apply(Tween& t, float eased);
    void Begin(Tween& t);
    // Ends a tween (completing it first when asked). `byUpdate`: the update's own ending of a
    // tween, which changes nothing that the update has to look at again.
    // `endApplied`: the end value was just applied and nothing ran since.
    void Finish(std::uint32_t slot, bool runComplete, bool byUpdate = false, bool endApplied = false);
    bool Skips(const Tween& t) const {
        return skipInBetween_ && t.kind != Kind::Number && !t.hasUpdate && t.loops == 1 && t.durUs > 0;
    }
    // Begin while not begun and ahead, else end.
    std::int64_t NextTimeOf(const Tween& t) const {
        const std::int64_t begin = t.createdUs + t.delayUs;
        if (!t.begun && begin > *now_) return begin;
        return begin + t.durUs * (std::max<std::int64_t>(t.loopsDone, 0) + 1);
    }
    // A skipping tween's next due time. Tweens started together are due together: the time
    // listed last is tried first (times are unique in due_, so a match is the right one
    // whichever way the list has shifted since).
    void Schedule(std::uint32_t slot) {
        Tween& t = At(slot);
        t.dueAt = NextTimeOf(t);
        t.scheduled = true;
        if (dueHint_ < due_.size() && due_[dueHint_].at == t.dueAt)
            dueLists_[due_[dueHint_].list].push_back({slot, t.gen});
        else
            ScheduleSlow(slot, t);
    }
    void ScheduleSlow(std::uint32_t slot, const Tween& t);
    std::int64_t NextDue() const;                   // earliest valid due time, INT64_MAX when none
    bool ValidDue(std::int64_t at, const DueEntry& d) const;
    // The first slot at or after `from` and before `end` whose bit is set, or `end`.
    static std::size_t NextSet(const std::vector<std::uint64_t>& bits, std::size_t from, std::size_t end);
    static void SetBit(std::vector<std::uint64_t>& bits, std::size_t i, bool on) {
        if (on) bits[i / 64] |= std::uint64_t{1} << (i % 64);
        else bits[i / 64] &= ~(std::uint64_t{1} << (i % 64));
    }

    const std::int64_t* now_;
    // Tweens in blocks that never move, so that references stay valid while callbacks add
    // tweens. A bit per slot says which are live; another which an update visits every time
    // (those that do not skip their steps). Skipping ones wait in `due_` for their times.
    static constexpr std::size_t kBlock = 64;
    static constexpr std::size_t kReserved = 4 * kBlock;
    void AddBlock();
    Tween& At(std::size_t slot) { return blocks_[slot / kBlock][slot % kBlock]; }
    const Tween& At(std::size_t slot) const { return blocks_[slot / kBlock][slot % kBlock]; }
    Cold& ColdOf(const Tween& t) {
        Tween& w = At(t.slot);
        w.cold = true;
        return coldBlocks_[t.slot / kBlock][t.slot % kBlock];
    }
    std::vector<std::unique_ptr<Tween[]>> blocks_;
    std::vector<std::unique_ptr<Cold[]>> coldBlocks_;
    std::size_t count_ = 0;  // slots made
    std::vector<std::uint64_t> liveBits_, stepBits_;
    std::vector<std::uint64_t> workBits_;  // this update's due and dying slots, not yet visited
    std::vector<std::uint32_t> free_;
    mutable std::vector<DueTime> due_;                    // latest first: the next ones come off the back
    std::size_t dueHint_ = 0;                             // where Schedule listed the last one
    mutable std::vector<std::vector<DueEntry>> dueLists_;  // the entries of each listed time
    mutable std::vector<std::uint32_t> spareDue_;          // emptied lists, kept for reuse
    void DropFirstDue() const {  // the earliest time goes, its list is kept for another
        dueLists_[due_.back().list].clear();
        spareDue_.push_back(due_.back().list);
        due_.pop_back();
    }
    std::vector<std::uint32_t> dying_;  // slots whose target was destroyed
    std::uint32_t lastSlot_ = 0;        // the slot NewTween filled last
    bool skipInBetween_ = false;
    bool dirty_ = true;                 // changed since the last update
    std::int64_t updatedUs_ = INT64_MIN;
    mutable std::int64_t nextEvent_ = INT64_MAX;    // NextEvent's answer ...
    mutable std::int64_t nextEventUs_ = INT64_MIN;  // ... at this time, while nothing changes
};

inline TweenManager::Tween* TweenManager::Get(std::uint32_t slot, std::uint32_t gen) {
    if (slot >= count_) return nullptr;
    Tween& t = At(slot);
    return t.gen == gen && t.live ? &t : nullptr;
}
inline const TweenManager::Tween* TweenManager::Get(std::uint32_t slot, std::uint32_t gen) const {
    if (slot >= count_) return nullptr;
    const Tween& t = At(slot);
    return t.gen == gen && t.live ? &t : nullptr;
}
inline TweenManager::Tween* TweenManager::Edit(std::uint32_t slot, std::uint32_t gen) {
    dirty_ = true;
    return Get(slot, gen);
}
inline TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (auto* t = m_ ? m_->Edit(slot_, gen_) : nullptr) t->ease = ease;
    return *this;
}

}  // namespace platform
