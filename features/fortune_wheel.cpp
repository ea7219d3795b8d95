/*
 * Runs a prize wheel paid for in its own coins. A click takes the cost, StartSpin draws the stop,
 * RotateWheel turns the wheel frame by frame, and GivePrize credits the prize at _selectReward and
 * ends the turn. If hiding the wheel cuts the turn short, OnEnable finishes it from the stored
 * stop angle. The balance lives in _coins, is loaded in Awake and is stored on pause and on
 * destruction.
 */
#include "features/fortune_wheel.h"

#include <algorithm>
#include <cmath>

#include "features/fortune_wheel_config.h"
#include "features/light_flash_patterns.h"
#include "features/wheel_part.h"
#include "platform/engine.h"
#include "screens/scene_find.h"

namespace slots {

using namespace platform;

namespace {
constexpr const char* kCoinsKey = "COINS_COUNT";
constexpr int kFreshCoins = 3000;
constexpr int kStops = 12;  // a fixed twelve stops, whatever the number of prizes
constexpr int kLampGapStart = 7, kLampGap = 7;  // lamp places 7 to 13 stay empty
}  // namespace

FortuneWheel* FortuneWheel::Get() {
    static thread_local Ref<FortuneWheel> found;
    return FindOnce(found);
}

void FortuneWheel::Awake() {
    FortuneWheelConfig* config = FortuneWheelConfig::Get();
    if (config) dots = config->illuminatiDots;
    Coins(static_cast<int>(Settings().GetInt(kCoinsKey, kFreshCoins)));
    // The handler holds a Ref instead of a bare pointer, so a click that outlives the wheel does
    // nothing.
    if (spinButton) spinButton->AddOnClick([self = Ref<FortuneWheel>(this)] {
            if (self) self->onClickSpinNow();
        });
    spinning = false;

    const int prizes = config ? static_cast<int>(config->prizes.size()) : 0;
    // Whole degrees per prize: 12 prizes give 30. Without prizes it stays 0, which OnEnable checks
    // before dividing by it.
    anglePerReward = prizes > 0 ? static_cast<float>(360 / prizes) : 0.0f;
    wheelParts.clear();
    if (wheelPartsParent) wheelPartsParent->gameObject->GetComponentsInChildren(wheelParts, true);
    // Part i sits at minus i steps, so turning the wheel by plus i steps brings that part to angle
    // 0. OnEnable relies on this to find the prize from the stop angle.
    for (std::size_t i = 0; i < wheelParts.size(); ++i)
        wheelParts[i]->transform()->localEulerAngles = {0, 0, -static_cast<float>(i) * anglePerReward};

    lightObjs.clear();
    if (lightsParent) lightsParent->gameObject->GetComponentsInChildren(lightObjs, true);
    const int n = static_cast<int>(lightObjs.size());
    // The empty places count in the spacing: 17 lamps make 24 places of 15 degrees. Lamps 0 to 6
    // take places 0 to 6, and lamp 7 takes place 14, at -210 degrees.
    anglePerLight = static_cast<float>(360 / (n + kLampGap));
    std::size_t next = 0;
    for (int p = 0; p < n + kLampGap && next < lightObjs.size(); ++p) {
        if (p >= kLampGapStart && p < kLampGapStart + kLampGap) continue;
        lightObjs[next++]->transform()->localEulerAngles = {0, 0, -static_cast<float>(p) * anglePerLight};
    }

    audSource.clear();
    // Several sources let quick ticks overlap; PlayHitClip takes the first idle one.
    for (int i = 0; i < 5; ++i) {
        auto* s = gameObject()->AddComponent<AudioSource>();
        s->loop = false;
        audSource.push_back(s);
    }
    // Set once the balance is loaded, so OnDestroy can't overwrite the stored coins with a value
    // that was never read.
    awake_ = true;
    AnimateWheel(true);
}

void FortuneWheel::OnEnable() {
    if (!enabledBefore_) {  // the first enable comes with Awake
        enabledBefore_ = true;
        return;
    }
    // Hiding the wheel stopped its routines. A turn cut short lands at once and pays, so the
    // wheel never stays locked; the lamps start over.
    if (spinning && !turn_.IsRunning()) {
        if (wheelToRotate) wheelToRotate->localEulerAngles = {0, 0, turnTo_};
        // No contacts ran while hidden: the stop angle tells the segment under the pointer.
        if (anglePerReward > 0 && !wheelParts.empty()) {
            // The double fmod brings any angle, negative ones included, into one turn. A stop at
            // 1530 becomes 90, and with 30 degrees per prize that is part 3; the modulo below
            // wraps a result rounded up to a full turn back to part 0.
            const float turn = std::fmod(std::fmod(turnTo_, 360.0f) + 360.0f, 360.0f);
            _selectReward = static_cast<int>(std::lround(turn / anglePerReward)) % static_cast<int>(wheelParts.size());
        }
        const int before = _coins;
        GivePrize();
        StartRoutine(this, IncrementCoroutine(coinsText, _coins, before));
        return;
    }
    AnimateWheel(true);
}

void FortuneWheel::Coins(int value) {
    _coins = value;
    if (coinsText) coinsText->text = FortuneWheelConfig::GetValueFormated(value);
}

void FortuneWheel::SelectedReward(int value) {
    FortuneWheelConfig* config = FortuneWheelConfig::Get();
    const int prizes = config ? static_cast<int>(config->prizes.size()) : 0;
    // The inner max keeps the upper bound at 0 when there are no prizes, since clamp needs its
    // bounds in order.
    _selectReward = std::clamp(value, 0, std::max(0, prizes - 1));
    if (!selectedText) return;
    selectedText->text = spinning && prizes > 0
                             ? FortuneWheelConfig::GetValueFormated(config->prizes[static_cast<std::size_t>(_selectReward)])
                             : "";
}

void FortuneWheel::onClickSpinNow() {
    if (_coins < cost) return;
    Coins(_coins - cost);
    if (spinButton) spinButton->interactable = false;
    StartSpin();
}

void FortuneWheel::StartSpin() {
    if (spinning) return;
    FortuneWheelConfig* config = FortuneWheelConfig::Get();
    if (!config) return;
    const int k = Random().Range(0, kStops);
    // Full turns plus k segments: a multiplier of 4, k = 3 and 30 degrees per prize give 1440 + 90
    // = 1530.
    const float maxAngle = 360.0f * static_cast<float>(config->speedMultiplier) + static_cast<float>(k) * anglePerReward;
    AnimateWheel(false);
    turn_ = StartRoutine(this, RotateWheel(static_cast<float>(config->duration), maxAngle));
}

Routine FortuneWheel::RotateWheel(float time, float maxAngle) {
    spinning = true;
    // Kept outside the coroutine so that OnEnable can still land the wheel after the routine has
    // been stopped.
    turnTo_ = maxAngle;
    FortuneWheelConfig* config = FortuneWheelConfig::Get();
    float t = 0;
    // The angle as the wheel reports it, within one turn, so every spin makes its full turns.
    float start = wheelToRotate ? std::fmod(wheelToRotate->localEulerAngles.z, 360.0f) : 0.0f;
    if (start < 0) start += 360.0f;
    // The span is measured from the current angle so the turn ends exactly on maxAngle: from 90 to
    // 1530 it is 1440.
    const float span = maxAngle - start;
    while (t < time) {
        const float progress = config ? config->animationCurve.Evaluate(t / time) : t / time;
        if (wheelToRotate) wheelToRotate->localEulerAngles = {0, 0, start + span * progress};
        t += static_cast<float>(Engine::Current().deltaTime());
        co_await NextFrame();
    }
    // The loop's last frame falls short of the full time, so the exact stop is set here.
    if (wheelToRotate) wheelToRotate->localEulerAngles = {0, 0, start + span};
    // Taken before GivePrize changes _coins, as the count-up needs the old balance to start from.
    const int before = _coins;
    GivePrize();
    StartRoutine(this, IncrementCoroutine(coinsText, _coins, before));
}

void FortuneWheel::GivePrize() {
    AnimateWheel(true);
    // Must be cleared before SelectedReward(0) below, which blanks the label only when no spin is
    // on. That call also resets _selectReward, so it has to follow the credit.
    spinning = false;
    if (spinButton) spinButton->interactable = cost <= _coins;
    FortuneWheelConfig* config = FortuneWheelConfig::Get();
    // An index outside the prize list, or a missing config, pays 0 but still ends the turn.
    const bool known = config && _selectReward >= 0 && _selectReward < static_cast<int>(config->prizes.size());
    Coins(_coins + (known ? config->prizes[static_cast<std::size_t>(_selectReward)] : 0));
    SelectedReward(0);
}

// Only the label counts up; _coins already holds the target. From 3000 to 3500 it shows 3250 after
// 0.75 s.
Routine FortuneWheel::IncrementCoroutine(Text* text, int targetValue, int startingValue) {
    constexpr float kCountUp = 1.5f;
    if (!text) co_return;
    text->text = std::to_string(startingValue);
    float t = 0;
    while (t < kCountUp) {
        t += static_cast<float>(Engine::Current().deltaTime());
        const float f = std::min(t / kCountUp, 1.0f);
        const double shown = startingValue + static_cast<double>(targetValue - startingValue) * f;
        text->text = FortuneWheelConfig::GetValueFormated(static_cast<int>(shown));
        co_await NextFrame();
    }
    text->text = FortuneWheelConfig::GetValueFormated(targetValue);
}

void FortuneWheel::PlayHitClip() {
    FortuneWheelConfig* config = FortuneWheelConfig::Get();
    // When every source is busy, the tick is dropped.
    for (AudioSource* s : audSource) {
        if (s->isPlaying()) continue;
        s->clip = config ? config->tingSound : nullptr;
        s->Play();
        return;
    }
}

void FortuneWheel::HitStart(Image*) { PlayHitClip(); }

void FortuneWheel::AnimateWheel(bool playAnim) { LampPatterns<FortuneWheel>::Animate(this, playAnim); }

void FortuneWheel::StoreCoins() {
    Settings().SetInt(kCoinsKey, _coins);
    Settings().Flush();
}

void FortuneWheel::OnDestroy() {
    // Leaving the scene keeps the balance too (the store is otherwise written only on pause).
    if (awake_) StoreCoins();
}

bool FortuneWheel::OnMessage(std::string_view name, const MessageArg& arg) {
    if (name == "OnApplicationPause") {
        // The message with false is accepted but stores nothing.
        if (std::holds_alternative<bool>(arg) && std::get<bool>(arg)) StoreCoins();
        return true;
    }
    if (name == "onClickSpinNow") onClickSpinNow();
    else if (name == "StartSpin") StartSpin();
    else return false;
    return true;
}

}  // namespace slots
