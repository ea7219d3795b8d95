#include "platform/tween.h"

#include <algorithm>
#include <cmath>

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
std::int64_t Us(double seconds) { return seconds > 0 ? std::llround(seconds * 1e6) : 0; }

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
    if (auto* t = m_ ? m_->Get(slot_, gen_) : nullptr) t->delayUs = Us(seconds);
    return *this;
}
TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (auto* t = m_ ? m_->Get(slot_, gen_) : nullptr) t->ease = ease;
    return *this;
}
TweenHandle& TweenHandle::SetTarget(const Object* target) {
    if (auto* t = m_ ? m_->Get(slot_, gen_) : nullptr) {
        t->hasTarget = target != nullptr;
        t->target = target;
        t->targetToken = target ? target->LifeToken() : std::weak_ptr<char>{};
    }
    return *this;
}
TweenHandle& TweenHandle::OnUpdate(std::function<void()> f) {
    if (auto* t = m_ ? m_->Get(slot_, gen_) : nullptr) t->onUpdate = std::move(f);
    return *this;
}
TweenHandle& TweenHandle::OnComplete(std::function<void()> f) {
    if (auto* t = m_ ? m_->Get(slot_, gen_) : nullptr) t->onComplete = std::move(f);
    return *this;
}
TweenHandle& TweenHandle::SetLoops(int loops) {
    if (auto* t = m_ ? m_->Get(slot_, gen_) : nullptr) t->loops = loops == 0 ? 1 : loops;
    return *this;
}
bool TweenHandle::IsActive() const { return m_ && m_->Get(slot_, gen_); }
void TweenHandle::Kill(bool complete) {
    if (IsActive()) m_->Finish(slot_, complete);
}
double TweenHandle::Duration() const {
    auto* t = m_ ? m_->Get(slot_, gen_) : nullptr;
    return t ? static_cast<double>(t->durUs) / 1e6 : 0.0;
}

Sequence& Sequence::Append(TweenHandle t) {
    if (auto* tw = t.m_ ? t.m_->Get(t.slot_, t.gen_) : nullptr) {
        tw->delayUs += Us(total_);
        total_ += static_cast<double>(tw->durUs) / 1e6;
    }
    return *this;
}

// ---- manager ----------------------------------------------------------------------------------

TweenManager::Tween* TweenManager::Get(std::uint32_t slot, std::uint32_t gen) {
    if (slot >= tweens_.size() || tweens_[slot].gen != gen || !tweens_[slot].live) return nullptr;
    return &tweens_[slot];
}
const TweenManager::Tween* TweenManager::Get(std::uint32_t slot, std::uint32_t gen) const {
    if (slot >= tweens_.size() || tweens_[slot].gen != gen || !tweens_[slot].live) return nullptr;
    return &tweens_[slot];
}

TweenHandle TweenManager::Add(Tween t) {
    std::uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(tweens_.size());
        tweens_.emplace_back();
    }
    t.gen = tweens_[slot].gen;
    t.live = true;
    t.createdUs = *now_;
    tweens_[slot] = std::move(t);
    return TweenHandle(this, slot, tweens_[slot].gen);
}

TweenHandle TweenManager::To(std::function<double()> getter, std::function<void(double)> setter, double endValue,
                             double duration) {
    Tween t;
    t.kind = Kind::Number;
    t.getter = std::move(getter);
    t.setter = std::move(setter);
    t.to = endValue;
    t.durUs = Us(duration);
    return Add(std::move(t));
}

namespace {
template <class T>
void Bind(T& t, Transform* tf) {
    t.tf = tf;
    t.tfToken = tf->gameObject->LifeToken();
    t.hasTarget = true;
    t.target = tf->gameObject;
    t.targetToken = tf->gameObject->LifeToken();
}
}  // namespace

TweenHandle TweenManager::Move(Transform* tf, Vec3 endWorld, double duration) {
    Tween t;
    t.kind = Kind::Move;
    Bind(t, tf);
    t.vto = endWorld;
    t.durUs = Us(duration);
    return Add(std::move(t));
}
TweenHandle TweenManager::LocalMove(Transform* tf, Vec3 endLocal, double duration) {
    Tween t;
    t.kind = Kind::LocalMove;
    Bind(t, tf);
    t.vto = endLocal;
    t.durUs = Us(duration);
    return Add(std::move(t));
}
TweenHandle TweenManager::Scale(Transform* tf, Vec3 endScale, double duration) {
    Tween t;
    t.kind = Kind::Scale;
    Bind(t, tf);
    t.vto = endScale;
    t.durUs = Us(duration);
    return Add(std::move(t));
}
TweenHandle TweenManager::Rotate(Transform* tf, Vec3 endEuler, double duration, RotateMode mode) {
    Tween t;
    t.kind = Kind::Rotate;
    Bind(t, tf);
    t.vto = endEuler;
    t.rotateMode = mode;
    t.durUs = Us(duration);
    return Add(std::move(t));
}
TweenHandle TweenManager::Path(Transform* tf, std::vector<Vec3> points, double duration) {
    Tween t;
    t.kind = Kind::Path;
    Bind(t, tf);
    t.path = std::move(points);
    t.durUs = Us(duration);
    return Add(std::move(t));
}

int TweenManager::Kill(const Object* target, bool complete) {
    int n = 0;
    for (std::uint32_t i = 0; i < tweens_.size(); ++i)
        if (tweens_[i].live && tweens_[i].hasTarget && tweens_[i].target == target) {
            Finish(i, complete);
            ++n;
        }
    return n;
}

int TweenManager::ActiveCount() const {
    return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(), [](auto& t) { return t.live; }));
}

std::int64_t TweenManager::NextEvent() const {
    std::int64_t next = INT64_MAX;
    for (auto& t : tweens_) {
        if (!t.live) continue;
        const std::int64_t begin = t.createdUs + t.delayUs;
        const std::int64_t loop = std::max<std::int64_t>(t.loopsDone, 0);
        const std::int64_t end = begin + t.durUs * (loop + 1);
        if (!t.begun && begin > *now_) next = std::min(next, begin);
        else next = std::min(next, end);
    }
    return next;
}

void TweenManager::Begin(Tween& t) {
    t.begun = true;
    switch (t.kind) {
        case Kind::Number: t.from = t.getter ? t.getter() : 0.0; break;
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
        case Kind::Path:
            // The curve starts where the object is (unless the path already starts there).
            if (const Vec3 here = t.tf->position(); t.path.empty() || (t.path.front() - here).Length() > 1e-6f) {
                std::vector<Vec3> withStart{here};
                withStart.reserve(t.path.size() + 1);
                for (const Vec3& p : t.path) withStart.push_back(p);
                t.path = std::move(withStart);
            }
            break;
    }
}

void TweenManager::Apply(Tween& t, float e) {
    switch (t.kind) {
        case Kind::Number:
            if (t.setter) t.setter(t.from + (t.to - t.from) * static_cast<double>(e));
            break;
        case Kind::Move: t.tf->SetPosition(Vec3::Lerp(t.vfrom, t.vto, e)); break;
        case Kind::LocalMove: t.tf->localPosition = Vec3::Lerp(t.vfrom, t.vto, e); break;
        case Kind::Scale: t.tf->localScale = Vec3::Lerp(t.vfrom, t.vto, e); break;
        case Kind::Rotate: t.tf->localEulerAngles = Vec3::Lerp(t.vfrom, t.vto, e); break;
        case Kind::Path: t.tf->SetPosition(CatmullRom(t.path, e)); break;
    }
}

void TweenManager::Finish(std::uint32_t slot, bool runComplete) {
    Tween& t = tweens_[slot];
    if (runComplete) {
        if (!t.begun) Begin(t);
        Apply(t, 1.0f);
    }
    auto done = std::move(t.onComplete);
    t.live = false;
    ++t.gen;
    t.getter = nullptr;
    t.setter = nullptr;
    t.onUpdate = nullptr;
    t.onComplete = nullptr;
    t.path.clear();
    free_.push_back(slot);
    if (runComplete && done) done();
}

void TweenManager::Update() {
    const std::int64_t now = *now_;
    // Index loop: callbacks may add tweens (which then wait for the next update).
    const std::size_t n = tweens_.size();
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!tweens_[i].live) continue;
        {
            Tween& t = tweens_[i];
            if (t.hasTarget && t.targetToken.expired()) {
                Finish(i, false);
                continue;
            }
            if ((t.kind != Kind::Number) && t.tfToken.expired()) {
                Finish(i, false);
                continue;
            }
            const std::int64_t begin = t.createdUs + t.delayUs;
            if (now < begin) continue;
            if (!t.begun) Begin(t);
        }
        Tween& t = tweens_[i];
        const std::int64_t begin = t.createdUs + t.delayUs;
        const std::int64_t loopStart = begin + t.durUs * t.loopsDone;
        const std::int64_t end = loopStart + t.durUs;
        const bool lastLoop = t.loops > 0 && t.loopsDone + 1 >= t.loops;
        if (now >= end) {
            Apply(t, 1.0f);
            if (t.onUpdate) t.onUpdate();
            if (!tweens_[i].live) continue;
            if (lastLoop) {
                Finish(i, true);
            } else {
                Tween& again = tweens_[i];
                ++again.loopsDone;
                if (again.kind == Kind::Number) again.setter(again.from);
            }
            continue;
        }
        const float u = t.durUs > 0 ? static_cast<float>(static_cast<double>(now - loopStart) / static_cast<double>(t.durUs))
                                    : 1.0f;
        Apply(t, Evaluate(t.ease, u));
        if (t.onUpdate) t.onUpdate();
    }
}

}  // namespace platform
