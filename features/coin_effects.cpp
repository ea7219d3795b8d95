#include "features/coin_effects.h"

#include "features/delay_action.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace slots {

using platform::Vec3;

namespace {
constexpr float kSpawnStep = 0.05f;
constexpr float kScatter = 10.0f;  // spread of the coins around the source, either way
constexpr float kMinFlight = 0.5f;
constexpr float kMinSpin = 5.0f, kMaxSpin = 10.0f;
constexpr float kUpdatePosTime = 5.0f;
}  // namespace

void CoinFly::RunAnim(float intime) {
    inTime = intime;
    counttime = 0;
    SpawObj();
    if (sound) platform::Engine::Current().sound.PlayClipAtPoint(sound, Vec3{}, 1.0f);
}

void CoinFly::UpdatePos(Vec3, Vec3) { RunAnim(kUpdatePosTime); }

void CoinFly::SpawObj() {
    // The sum runs in single precision: 0.05 sixty times stays under 3, so a 3 s stream
    // spawns 61 coins. Reduced motion spaces them twelve times as far: 6 coins, under a tenth.
    const float step = platform::Engine::Current().motion.reducedMotion ? kSpawnStep * 12 : kSpawnStep;
    counttime += step;
    if (objFly && startPos && endPos) {
        ++spawned;
        platform::Scene* s = scene();
        platform::GameObject* coin = s->Instantiate(objFly, transform(), true);
        coin->transform.localScale = scale;
        auto& random = platform::PresentationRandom();
        const float dx = random.Range(-kScatter, kScatter);
        const float dy = random.Range(-kScatter, kScatter);
        coin->transform.SetPosition(startPos->position() + Vec3{dx, dy, 0});
        const float flight = random.Range(kMinFlight, inTime * 0.5f);
        // The coin is the tween's target: were it destroyed first, the tween would end with it,
        // without this callback. (Two pointers: the callback needs no heap.)
        s->tweens().Move(&coin->transform, endPos->position(), flight).OnComplete([s, coin] { s->Destroy(coin); });
        const float spin = random.Range(kMinSpin, kMaxSpin);
        s->tweens().Rotate(&coin->transform, Vec3{720, 720, 720}, spin, platform::RotateMode::FastBeyond360);
    }
    if (counttime <= inTime) Invoke("SpawObj", step);
}

bool CoinFly::OnMessage(std::string_view name, const platform::MessageArg& arg) {
    if (name == "SpawObj") {
        SpawObj();
        return true;
    }
    if (name == "RunAnim" || name == "ShowMotion") {
        RunAnim(std::holds_alternative<float>(arg) ? std::get<float>(arg) : inTime);
        return true;
    }
    return false;
}

void CoinDrop::Start() {
    sr = gameObject()->GetComponent<platform::SpriteRenderer>();
    animator = gameObject()->GetComponent<platform::Animator>();
    DisplayFxTitle(false);
}

void CoinDrop::ShowMotion() {
    if (!sr) return;
    sr->SetEnabled(true);
    if (animator) animator->Play("CoinDrop");
    DisplayFxTitle(true);
    DelayAction(delayTime, [this] {
        StopMotion();
        DisplayFxTitle(false);
    });
}

void CoinDrop::StopMotion() {
    if (sr) sr->SetEnabled(false);
    if (animator) animator->Play("Stop");
}

void CoinDrop::DisplayFxTitle(bool isON) {
    if (fxTitleObject) fxTitleObject->SetActive(isON);
}

platform::RoutineHandle CoinDrop::DelayAction(float dTime, std::function<void()> action) {
    return DelayActionOn(this, dTime, std::move(action));
}

bool CoinDrop::OnMessage(std::string_view name, const platform::MessageArg& arg) {
    if (name == "ShowMotion") {
        ShowMotion();
        return true;
    }
    if (name == "StopMotion") {
        StopMotion();
        return true;
    }
    if (name == "DisplayFxTitle") {
        DisplayFxTitle(std::holds_alternative<bool>(arg) && std::get<bool>(arg));
        return true;
    }
    return false;
}

}  // namespace slots
