#include "platform/tween.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

float Evaluate(Ease ease, float t) {
    constexpr float pi = 3.14159265358979f;
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * pi / 2);
        case Ease::OutSine: return std::sin(t * pi / 2);
        case Ease::InOutSine: return -(std::cos(pi * t) - 1) / 2;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return -t * (t - 2);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::OutCubic: {
            const float u = t - 1;
            return u * u * u + 1;
        }
        case Ease::OutBack: {
            constexpr float s = 1.70158f;
            const float u = t - 1;
            return u * u * ((s + 1) * u + s) + 1;
        }
    }
    return t;
}

namespace {
std::int64_t Us(double seconds) { return SecondsToUs(seconds); }

// Catmull-Rom through pts (first point = start), at u in [0, 1] over the whole path.
Vec3 CatmullRom(const std::vector<Vec3>& pts, float u) {
    const int segments = static_cast<int>(pts.size()) - 1;
    if (segments <= 0) return pts.empty() ? Vec3{} : pts[0];
    const float f = std::clamp(u, 0.0f, 1.0f) * static_cast<float>(segments);
    const int i = std::min(static_cast<int>(f), segments - 1);
    const float t = f - static_cast<float>(i);
    auto at = [&](int k) { return pts[static_cast<std::size_t>(std::clamp(k, 0, segments))]; };
    const Vec3 p0 = i == 0 ? at(0) + (at(0) - at(1)) : at(i - 1);
    const Vec3 p1 = at(i), p2 = at(i + 1);
    const Vec3 p3 = i + 1 == segments ? at(segments) + (at(segments) - at(segments - 1)) : at(i + 2);
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}
}  // namespace

// ---- handle -----------------------------------------------------------------------------------

TweenHandle& TweenHandle::SetDelay(double seconds) {
    if (auto* t = m_ ? m_->Edit(slot_, gen_) : nullptr) {
        t->delayUs = Us(seconds);
        m_->Edited(slot_);
    }
    return *this;
}
TweenHandle& TweenHandle::SetTarget(const Object* target) {
    if (auto* t = m_ ? m_->Edit(slot_, gen_) : nullptr) {
        if (t->kind != TweenManager::Kind::Number && !t->moved) {
            // The moved object was the target; it is still watched (its count stays), now as
            // the moved one.
            t->moved = t->tf->gameObject;
        } else if (t->hasTarget) {
            m_->Watch(t->target, -1);
        }
        t->hasTarget = target != nullptr;
        t->target = target;
        if (target) m_->Watch(target, 1);
    }
    return *this;
}
TweenHandle& TweenHandle::OnUpdate(std::function<void()> f) {
    if (auto* t = m_ ? m_->Edit(slot_, gen_) : nullptr) {
        t->hasUpdate = static_cast<bool>(f);
        m_->ColdOf(*t).onUpdate = std::move(f);
        m_->Edited(slot_);
    }
    return *this;
}
TweenHandle& TweenHandle::OnComplete(std::function<void()> f) {
    if (auto* t = m_ ? m_->Edit(slot_, gen_) : nullptr) m_->ColdOf(*t).onComplete = std::move(f);
    return *this;
}
TweenHandle& TweenHandle::SetLoops(int loops) {
    if (auto* t = m_ ? m_->Edit(slot_, gen_) : nullptr) {
        t->loops = loops == 0 ? 1 : loops;
        m_->Edited(slot_);
    }
    return *this;
}
bool TweenHandle::IsActive() const { return m_ && std::as_const(*m_).Get(slot_, gen_); }
void TweenHandle::Kill(bool complete) {
    if (IsActive()) {
        m_->dirty_ = true;
        m_->Finish(slot_, complete);
    }
}
double TweenHandle::Duration() const {
    auto* t = m_ ? std::as_const(*m_).Get(slot_, gen_) : nullptr;
    return t ? static_cast<double>(t->durUs) / 1e6 : 0.0;
}

Sequence& Sequence::Append(TweenHandle t) {
    if (auto* tw = t.m_ ? t.m_->Edit(t.slot_, t.gen_) : nullptr) {
        tw->delayUs += Us(total_);
        total_ += static_cast<double>(tw->durUs) / 1e6;
        t.m_->Edited(t.slot_);
    }
    return *this;
}

// ---- manager ----------------------------------------------------------------------------------

TweenManager::TweenManager(const std::int64_t* nowUs) : now_(nowUs) {
    while (blocks_.size() * kBlock < kReserved) AddBlock();
    free_.reserve(kReserved);
    dying_.reserve(kReserved);
    due_.reserve(64);
    spareDue_.reserve(64);
    dueLists_.reserve(64);
}

TweenManager::~TweenManager() = default;

void TweenManager::AddBlock() {
    const std::size_t first = blocks_.size() * kBlock;
    blocks_.push_back(std::make_unique<Tween[]>(kBlock));
    coldBlocks_.push_back(std::make_unique<Cold[]>(kBlock));
    for (std::size_t i = 0; i < kBlock; ++i) blocks_.back()[i].slot = static_cast<std::uint32_t>(first + i);
    liveBits_.push_back(0);
    stepBits_.push_back(0);
    workBits_.push_back(0);
}

void TweenManager::SetSkipInBetween(bool skip) {
    skipInBetween_ = skip;
    for (std::size_t i = NextSet(liveBits_, 0, count_); i < count_; i = NextSet(liveBits_, i + 1, count_))
        Edited(static_cast<std::uint32_t>(i));
}

std::size_t TweenManager::NextSet(const std::vector<std::uint64_t>& bits, std::size_t from, std::size_t end) {
    std::size_t w = from / 64;
    if (w >= bits.size() || from >= end) return end;
    std::uint64_t word = bits[w] & (~std::uint64_t{0} << (from % 64));
    for (;;) {
        if (word) {
            const std::size_t i = w * 64 + static_cast<std::size_t>(__builtin_ctzll(word));
            return i < end ? i : end;
        }
        if (++w >= bits.size() || w * 64 >= end) return end;
        word = bits[w];
    }
}

std::uint32_t TweenManager::NewSlot() {
    const auto slot = static_cast<std::uint32_t>(count_++);
    if (slot / kBlock >= blocks_.size()) AddBlock();
    return slot;
}

[[gnu::always_inline]] inline TweenManager::Tween& TweenManager::NewTween(Kind kind, double duration) {
    std::uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = NewSlot();
    }
    // A free slot's callbacks and path were emptied when it was freed.
    Tween& t = At(slot);
    t.createdUs = *now_;
    t.delayUs = 0;
    t.durUs = Us(duration);
    t.loops = 1;
    t.loopsDone = 0;
    t.live = true;
    t.begun = false;
    t.hasTarget = false;
    t.dead = false;
    t.hasUpdate = false;
    t.kind = kind;
    t.ease = Ease::OutQuad;
    t.rotateMode = RotateMode::Fast;
    t.tf = nullptr;
    t.target = nullptr;
    t.moved = nullptr;
    t.vfrom = t.vto = Vec3{};
    t.from = t.to = 0;
    t.scheduled = false;
    SetBit(liveBits_, slot, true);
    lastSlot_ = slot;
    dirty_ = true;
    return t;
}

TweenHandle TweenManager::To(std::function<double()> getter, std::function<void(double)> setter, double endValue,
                             double duration) {
    Tween& t = NewTween(Kind::Number, duration);
    Cold& c = ColdOf(t);
    c.getter = std::move(getter);
    c.setter = std::move(setter);
    t.to = endValue;
    Fresh(lastSlot_);
    return HandleOf(t, lastSlot_);
}

namespace {
template <class T>
void Bind(T& t, Transform* tf) {
    t.tf = tf;
    t.hasTarget = true;
    t.target = tf->gameObject;  // the moved object is the target
}
}  // namespace

TweenHandle TweenManager::Move(Transform* tf, Vec3 endWorld, double duration) {
    Tween& t = NewTween(Kind::Move, duration);
    Bind(t, tf);
    Watch(t.target, 1);
    t.vto = endWorld;
    Fresh(lastSlot_);
    return HandleOf(t, lastSlot_);
}
TweenHandle TweenManager::LocalMove(Transform* tf, Vec3 endLocal, double duration, Ease ease) {
    Tween& t = NewTween(Kind::LocalMove, duration);
    Bind(t, tf);
    Watch(t.target, 1);
    t.vto = endLocal;
    t.ease = ease;
    Fresh(lastSlot_);
    return HandleOf(t, lastSlot_);
}
TweenHandle TweenManager::Scale(Transform* tf, Vec3 endScale, double duration) {
    Tween& t = NewTween(Kind::Scale, duration);
    Bind(t, tf);
    Watch(t.target, 1);
    t.vto = endScale;
    Fresh(lastSlot_);
    return HandleOf(t, lastSlot_);
}
TweenHandle TweenManager::Rotate(Transform* tf, Vec3 endEuler, double duration, RotateMode mode) {
    Tween& t = NewTween(Kind::Rotate, duration);
    Bind(t, tf);
    Watch(t.target, 1);
    t.vto = endEuler;
    t.rotateMode = mode;
    Fresh(lastSlot_);
    return HandleOf(t, lastSlot_);
}
TweenHandle TweenManager::Path(Transform* tf, std::vector<Vec3> points, double duration) {
    Tween& t = NewTween(Kind::Path, duration);
    Bind(t, tf);
    Watch(t.target, 1);
    ColdOf(t).path = std::move(points);
    Fresh(lastSlot_);
    return HandleOf(t, lastSlot_);
}

int TweenManager::Kill(const Object* target, bool complete) {
    int n = 0;
    dirty_ = true;
    // The end is read again each time: completions may add tweens.
    for (std::size_t i = NextSet(liveBits_, 0, count_); i < count_; i = NextSet(liveBits_, i + 1, count_)) {
        const Tween& t = At(i);
        if (t.hasTarget && t.target == target) {
            // A tween whose object is gone cannot be completed any more.
            Finish(static_cast<std::uint32_t>(i), complete && !t.dead);
            ++n;
        }
    }
    return n;
}

void TweenManager::TargetDestroyed(const Object* o) {
    // o counts a reference for each live tween that targets or moves it (more, never fewer:
    // tweens that died with another object keep theirs): the search ends once all are found.
    std::uint32_t left = o->tweenRefs_;
    for (std::size_t i = NextSet(liveBits_, 0, count_); i < count_ && left > 0; i = NextSet(liveBits_, i + 1, count_)) {
        Tween& t = At(i);
        const std::uint32_t refs = static_cast<std::uint32_t>(t.hasTarget && t.target == o) + (t.moved == o);
        if (!t.dead && refs) {
            t.dead = true;
            dying_.push_back(static_cast<std::uint32_t>(i));
            left -= std::min(left, refs);
        }
    }
    o->tweenRefs_ = 0;
    dirty_ = true;
}

int TweenManager::ActiveCount() const {
    int n = 0;
    for (std::uint64_t w : liveBits_) n += __builtin_popcountll(w);
    return n;
}

void TweenManager::ScheduleSlow(std::uint32_t slot, const Tween& t) {
    // The list runs from the latest time to the earliest: the first time at or before this one.
    auto it = std::partition_point(due_.begin(), due_.end(), [&](const DueTime& d) { return d.at > t.dueAt; });
    if (it == due_.end() || it->at != t.dueAt) {
        std::uint32_t list;
        if (!spareDue_.empty()) {
            list = spareDue_.back();
            spareDue_.pop_back();
        } else {
            list = static_cast<std::uint32_t>(dueLists_.size());
            dueLists_.emplace_back().reserve(16);  // a reel's step starts several at once
        }
        it = due_.insert(it, DueTime{t.dueAt, list});
    }
    dueLists_[it->list].push_back({slot, t.gen});
    dueHint_ = static_cast<std::size_t>(it - due_.begin());
}

bool TweenManager::ValidDue(std::int64_t at, const DueEntry& d) const {
    // Entries name slots made before them. Whatever stops a tween skipping its steps clears
    // `scheduled` (through Edited), and ending it moves its generation on.
    const Tween& t = At(d.slot);
    return t.gen == d.gen && t.scheduled && t.live && at == t.dueAt;
}

std::int64_t TweenManager::NextDue() const {
    while (!due_.empty()) {
        const DueTime first = due_.back();
        for (const DueEntry& e : dueLists_[first.list])
            if (ValidDue(first.at, e)) return first.at;
        DropFirstDue();
    }
    return INT64_MAX;
}

std::int64_t TweenManager::NextEvent() const {
    if (!dirty_ && nextEventUs_ == *now_) return nextEvent_;
    std::int64_t next = NextDue();
    for (std::size_t i = NextSet(stepBits_, 0, count_); i < count_; i = NextSet(stepBits_, i + 1, count_))
        next = std::min(next, NextTimeOf(At(i)));
    // Until the next change, or the clock moves.
    nextEvent_ = next;
    nextEventUs_ = dirty_ ? INT64_MIN : *now_;
    return next;
}

void TweenManager::Begin(Tween& t) {
    t.begun = true;
    switch (t.kind) {
        case Kind::Number: {
            Cold& c = ColdOf(t);
            t.from = c.getter ? c.getter() : 0.0;
            break;
        }
        case Kind::Move: t.vfrom = t.tf->position(); break;
        case Kind::LocalMove: t.vfrom = t.tf->localPosition; break;
        case Kind::Scale: t.vfrom = t.tf->localScale; break;
        case Kind::Rotate: {
            t.vfrom = t.tf->localEulerAngles;
            if (t.rotateMode == RotateMode::Fast) {
                // Shortest way round on each axis.
                auto shortest = [](float from, float to) {
                    float d = std::fmod(to - from, 360.0f);
                    if (d > 180) d -= 360;
                    if (d < -180) d += 360;
                    return from + d;
                };
                t.vto = {shortest(t.vfrom.x, t.vto.x), shortest(t.vfrom.y, t.vto.y), shortest(t.vfrom.z, t.vto.z)};
            }
            break;
        }
        case Kind::Path: {
            // The curve starts where the object is (unless the path already starts there).
            std::vector<Vec3>& path = ColdOf(t).path;
            if (const Vec3 here = t.tf->position(); path.empty() || (path.front() - here).Length() > 1e-6f) {
                std::vector<Vec3> withStart{here};
                withStart.reserve(path.size() + 1);
                for (const Vec3& p : path) withStart.push_back(p);
                path = std::move(withStart);
            }
            break;
        }
    }
}

void TweenManager::Apply(Tween& t, float e) {
    switch (t.kind) {
        case Kind::Number:
            if (Cold& c = ColdOf(t); c.setter) c.setter(t.from + (t.to - t.from) * static_cast<double>(e));
            break;
        case Kind::Move: t.tf->SetPosition(Vec3::Lerp(t.vfrom, t.vto, e)); break;
        case Kind::LocalMove: t.tf->localPosition = Vec3::Lerp(t.vfrom, t.vto, e); break;
        case Kind::Scale: t.tf->localScale = Vec3::Lerp(t.vfrom, t.vto, e); break;
        case Kind::Rotate: t.tf->localEulerAngles = Vec3::Lerp(t.vfrom, t.vto, e); break;
        case Kind::Path: t.tf->SetPosition(CatmullRom(ColdOf(t).path, e)); break;
    }
}

void TweenManager::Finish(std::uint32_t slot, bool runComplete, bool byUpdate, bool endApplied) {
    Tween& t = At(slot);
    if (runComplete && !endApplied) {
        if (!t.begun) Begin(t);
        Apply(t, 1.0f);
    }
    // Most tweens move a transform with no callback: nothing of their Cold part to let go.
    if (!t.cold) {
        Release(t, slot);
        // An ending from outside an update changes what the next one finds.
        if (!byUpdate) dirty_ = true;
        return;
    }
    // The Cold part is emptied before the slot is freed (a tween made by the callback may take
    // the slot); what it held is let go at the end of this call.
    Cold gone;
    std::swap(gone, ColdOf(t));
    t.cold = false;
    Release(t, slot);
    std::function<void()>& done = gone.onComplete;
    // A completion callback may change anything; an ending from outside an update changes what
    // the next one finds.
    if (!byUpdate || (runComplete && done)) dirty_ = true;
    if (runComplete && done) done();
}

void TweenManager::Update() {
    const std::int64_t now = *now_;
    // A second update at the same instant with nothing changed since would repeat the first.
    if (!dirty_ && updatedUs_ == now) return;
    dirty_ = false;
    // Tweens that skip their steps and are due, and those whose object died: visited in slot
    // order among the others (a bit each in workBits_, taken now; the stepping ones' bits are
    // read as the visit goes).
    while (!due_.empty() && due_.back().at <= now) {
        const DueTime time = due_.back();
        for (const DueEntry& e : dueLists_[time.list])
            if (ValidDue(time.at, e)) {
                At(e.slot).scheduled = false;
                SetBit(workBits_, e.slot, true);
            }
        DropFirstDue();
    }
    for (std::uint32_t slot : dying_) SetBit(workBits_, slot, true);
    dying_.clear();
    std::int64_t next = INT64_MAX;  // the earliest begin or end still ahead among stepping tweens
    // Tweens started together with one duration share their progress: the last one's eased
    // value is kept for the next (the same inputs give the same value).
    std::int64_t memoElapsed = -1, memoDur = -1;
    Ease memoEase = Ease::Linear;
    float memoEased = 0;
    const std::size_t n = count_;
    // Word by word: this update's due and dying slots are taken at once (none are added while
    // it runs); the stepping ones are read again after every visit, since a callback may start
    // or change tweens further on.
    for (std::size_t w = 0; w * 64 < n; ++w) {
        const std::uint64_t work = workBits_[w];
        workBits_[w] = 0;
        std::uint64_t ahead = ~std::uint64_t{0};  // the bits after the last one visited
        for (;;) {
            const std::uint64_t word = (work | stepBits_[w]) & ahead;
            if (!word) break;
            const auto bit = static_cast<unsigned>(__builtin_ctzll(word));
            ahead = bit == 63 ? 0 : ~std::uint64_t{0} << (bit + 1);
            const std::size_t k = w * 64 + bit;
            if (k >= n) break;
            const auto i = static_cast<std::uint32_t>(k);
            Tween& t = At(i);
            if (!t.live) continue;
            if (t.dead) {
                Finish(i, false, true);
                continue;
            }
            const std::int64_t begin = t.createdUs + t.delayUs;
            // The most common visit by far: a plain move at its end (one loop, no callback).
            if (t.kind == Kind::LocalMove && t.loops == 1 && t.loopsDone == 0 && !t.hasUpdate && !t.cold &&
                now >= begin + t.durUs) {
                if (!t.begun) t.vfrom = t.tf->localPosition;
                t.tf->localPosition = Vec3::Lerp(t.vfrom, t.vto, 1.0f);
                Release(t, i);
                continue;
            }
            if (now < begin) {
                if (Skips(t)) Schedule(i);
                else next = std::min(next, begin);
                continue;
            }
            if (!t.begun) {
                if (t.kind == Kind::LocalMove) {
                    t.begun = true;
                    t.vfrom = t.tf->localPosition;
                } else {
                    Begin(t);
                }
            }
            const std::int64_t loopStart = begin + t.durUs * t.loopsDone;
            const std::int64_t end = loopStart + t.durUs;
            const bool lastLoop = t.loops > 0 && t.loopsDone + 1 >= t.loops;
            if (now >= end) {
                if (t.kind == Kind::LocalMove) t.tf->localPosition = Vec3::Lerp(t.vfrom, t.vto, 1.0f);
                else Apply(t, 1.0f);
                if (t.hasUpdate) ColdOf(t).onUpdate();
                if (!t.live) continue;
                if (lastLoop) {
                    // A transform tween with no update callback already shows its end: nothing ran
                    // since that could have moved it (a number tween's setter runs again). With no
                    // callbacks at all, ending it is letting its slot go.
                    const bool endApplied = t.kind != Kind::Number && !t.hasUpdate;
                    if (endApplied && !t.cold) Release(t, i);
                    else Finish(i, true, true, endApplied);
                } else {
                    ++t.loopsDone;
                    if (t.kind == Kind::Number)
                        if (Cold& c = ColdOf(t); c.setter) c.setter(t.from);
                    dirty_ = true;  // the next loop starts now: another update applies it
                }
                continue;
            }
            if (Skips(t)) {
                Schedule(i);  // nothing to show before its end
                continue;
            }
            const std::int64_t elapsed = now - loopStart;
            if (elapsed != memoElapsed || t.durUs != memoDur || t.ease != memoEase) {
                const float u = t.durUs > 0
                                    ? static_cast<float>(static_cast<double>(elapsed) / static_cast<double>(t.durUs))
                                    : 1.0f;
                memoElapsed = elapsed;
                memoDur = t.durUs;
                memoEase = t.ease;
                memoEased = Evaluate(t.ease, u);
            }
            Apply(t, memoEased);
            if (t.hasUpdate) ColdOf(t).onUpdate();
            next = std::min(next, end);
        }
    }
    updatedUs_ = now;
    // Every live tween was seen or waits for its due time, unless something changed meanwhile:
    // then NextEvent looks again.
    nextEvent_ = std::min(next, NextDue());
    nextEventUs_ = dirty_ ? INT64_MIN : now;
}

}  // namespace platform
