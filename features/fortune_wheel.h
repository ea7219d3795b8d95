#pragma once
// The coin fortune wheel: its own coin balance ("COINS_COUNT", 3,000 on a fresh install), a
// spin for 300 coins that turns along the configured curve to one of twelve stops, ticks of
// the rim pegs, the prize of the segment under the pointer, and a ring of lamps that blinks
// while idle and chases while the wheel turns. Touches no credits.
#include <array>
#include <vector>

#include "platform/object.h"
#include "platform/routine.h"
#include "platform/sound.h"
#include "platform/sprite.h"
#include "platform/ui.h"
#include "screens/small_parts.h"

namespace slots {

class WheelPart;

class FortuneWheel : public platform::Behaviour<FortuneWheel> {
public:
    platform::Button* spinButton = nullptr;
    platform::Text* coinsText = nullptr;
    platform::Text* selectedText = nullptr;
    platform::Transform* wheelToRotate = nullptr;
    platform::Transform* wheelPartsParent = nullptr;
    platform::Transform* lightsParent = nullptr;

    int _selectReward = 0;
    int _coins = 0;
    int count = 0;
    int cost = 300;
    std::vector<platform::AudioSource*> audSource;
    std::vector<WheelPart*> wheelParts;
    std::vector<DotLight*> lightObjs;
    std::vector<platform::SpriteRef> dots;
    bool spinning = false;
    float anglePerReward = 0;
    float anglePerLight = 0;

    // The wheel of the current scene, found on first use.
    static FortuneWheel* Get();

    int SelectedReward() const { return _selectReward; }
    // Clamped to the segments; shows that segment's prize while spinning, else nothing.
    void SelectedReward(int value);
    int Coins() const { return _coins; }
    // Sets the balance and its label.
    void Coins(int value);

    // Pays the cost and starts a spin; does nothing when the coins do not cover it.
    void onClickSpinNow();
    // Starts the turn unless one is running.
    void StartSpin();
    platform::Routine RotateWheel(float time, float maxAngle);
    // Pays the segment under the pointer and unlocks the button when the balance before the
    // prize covered another spin.
    void GivePrize();
    platform::Routine IncrementCoroutine(platform::Text* text, int targetValue, int startingValue);
    // One peg tick on the first free tick player (skipped when all five are busy).
    void PlayHitClip();
    void HitStart(platform::Image* image);
    // Idle lamps (true) or spinning lamps (false); stops every other routine of the wheel.
    void AnimateWheel(bool playAnim);
    std::array<int, 3> SpinChaserStarts() const { return {0, 10, 20}; }

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    bool OnMessage(std::string_view name, const platform::MessageArg& arg) override;

private:
    void StoreCoins();
    platform::RoutineHandle turn_;
    float turnTo_ = 0;
    bool awake_ = false;
    bool enabledBefore_ = false;
};

}  // namespace slots
