#pragma once
// The bonus wheel: a wheel of reward segments spun once per opening. The reward is drawn
// first (big rewards only in rare bands) and the wheel is then turned to land on it; the
// reward is credited when the wheel stops and the screen closes 2 s later.
//
// The controller also opens the bonus screen of a machine whose bonus is the chest game: the
// same opening then prepares the chests.
#include <functional>
#include <vector>

#include "features/wheel_reward.h"
#include "platform/animator.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/sound.h"
#include "platform/ui.h"

namespace slots {

class BonusController;
class FairyController;
class SlotMachine;

class WheelController : public platform::Behaviour<WheelController> {
public:
    std::vector<WheelReward> wheelRewards;     // the segments in wheel order
    platform::Animator* animator = nullptr;    // the bonus screen's animator
    platform::Transform* wheelObj = nullptr;   // the turning wheel
    platform::GameObject* itemReward = nullptr;  // label template (child 0 a Text); its parent holds the labels
    platform::Button* spinBut = nullptr;
    platform::AudioSource* audioSource = nullptr;  // bonus music
    platform::AudioSource* fxSource = nullptr;      // spinning sound
    float volume = 1.0f;                           // music volume during the fade-out
    // Chests on this bonus screen (a machine whose bonus is the chest game); optional.
    BonusController* chestGame = nullptr;
    // Handed over by the scene builder: the machine the reward is credited to, and the wild
    // show that flies when the screen closes; either may be absent.
    SlotMachine* machine = nullptr;
    FairyController* wildShow = nullptr;

    // What the last Wheel() drew (for tests and QA): segment, stop angle, turn time.
    int lastIndex = -1;
    float lastTarget = 0;
    float lastDuration = 0;

    // Builds the segment labels (yellow above 1,000,000).
    void Awake() override;

    // Opens the bonus screen: enables the animator, starts the music, fires "Show"; with chests
    // on the screen, prepares a new chest game. A turn the machine saved before a restart (its
    // prize decided, not yet credited) starts again a second later.
    void OpenWheel();
    // Draws the reward and turns the wheel onto it; ignored while a turn and its close run. A
    // reward the machine saved as decided is not drawn again: the wheel turns onto it.
    void Wheel();
    platform::RoutineHandle DelayAction(float dTime, std::function<void()> action);

    // True from Wheel() until the wheel has stopped.
    bool turning() const { return turning_; }
    // The draw alone: a segment index by the banded weights (-1 for an empty wheel).
    int DrawSegment() const;

    bool OnMessage(std::string_view name, const platform::MessageArg& arg) override;

private:
    void TurnEnded(int index);
    void Close();
    void FadeMusic();
    bool turning_ = false;
};

}  // namespace slots
