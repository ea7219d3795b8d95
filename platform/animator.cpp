/*
 * Plays table entries as tweens on the object's alpha and scale. SetTrigger records the name
 * first, so a name without an entry still counts, then replaces the running tweens with those of
 * the entry's action. An entry with a closing delay starts a routine that calls SetTrigger again
 * with "Close", so a self-close takes the same path as a trigger from outside.
 */
#include "platform/animator.h"

#include "platform/engine.h"

namespace platform {

void Animator::SetTrigger(const std::string& name) {
    // A disabled animator ignores triggers, as a stopped state machine would.
    if (!enabled()) return;
    // A new trigger ends the pending self-close of the last one.
    selfClose_.Stop();
    last_ = name;
    ++counts_[name];
    auto& engine = Engine::Current();
    if (engine.recording) engine.RecordTrigger(transform()->Path(), name);
    auto it = table.find(name);
    if (it == table.end()) return;
    const AnimStep step = it->second;
    auto& tweens = scene()->tweens();
    // The tweens below are tagged with this animator, so this drops one still running; an
    // unfinished Hide could otherwise switch off an object that a later Show turned on.
    tweens.Kill(this);
    GameObject* obj = gameObject();
    switch (step.action) {
        case AnimAction::None: break;
        case AnimAction::Show:
        case AnimAction::FadeIn:
            obj->SetActive(true);
            alpha = 0;
            tweens.To([this] { return alpha; }, [this](double v) { alpha = static_cast<float>(v); }, 1.0, step.duration)
                .SetTarget(this);
            break;
        case AnimAction::Hide:
        case AnimAction::FadeOut: {
            const bool deactivate = step.action == AnimAction::Hide;
            tweens.To([this] { return alpha; }, [this](double v) { alpha = static_cast<float>(v); }, 0.0, step.duration)
                .SetTarget(this)
                .OnComplete([obj, deactivate] {
                    if (deactivate) obj->SetActive(false);
                });
            break;
        }
        case AnimAction::ScaleIn:
            obj->SetActive(true);
            alpha = 1;
            transform()->localScale = Vec3{0.01f, 0.01f, 1};
            tweens.Scale(transform(), Vec3::One(), step.duration).SetEase(Ease::OutBack).SetTarget(this);
            break;
        case AnimAction::ScaleOut:
            tweens.Scale(transform(), Vec3{0.01f, 0.01f, 1}, step.duration).SetTarget(this).OnComplete([obj] {
                obj->SetActive(false);
                // Back to full size once the object is off: a later Show changes only alpha and
                // would bring it back at a hundredth of its size.
                obj->transform.localScale = Vec3::One();
            });
            break;
        case AnimAction::Pulse:
            obj->SetActive(true);
            alpha = 1;
            transform()->localScale = Vec3{1.15f, 1.15f, 1};
            tweens.Scale(transform(), Vec3::One(), step.duration).SetTarget(this);
            break;
    }
    // The name check keeps a "Close" entry that has its own delay from triggering itself over and
    // over.
    if (step.closeAfter > 0 && name != "Close")
        selfClose_ = StartDelayed(this, step.closeAfter, [this] { SetTrigger("Close"); });
}

void Animator::ResetTrigger(const std::string& name) {
    if (last_ == name) last_.clear();
}

int Animator::TriggerCount(const std::string& name) const {
    auto it = counts_.find(name);
    return it == counts_.end() ? 0 : it->second;
}

}  // namespace platform
