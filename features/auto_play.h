#pragma once
// The autoplay dialog behind AUTO MENU: a number of spins (10, 25, 50, 100 or until stopped)
// and optional stops: when a feature starts (free spins, bonus, booster, jackpot), when one
// spin wins more than an amount, when the balance has fallen by an amount since autoplay
// began. Each stop acts on the spin that meets it; a free-spin series plays to its end and
// its spins do not count. The remaining count shows beside SPIN; the auto-spin button (in
// SPIN's place) stops it with one press, and holding SPIN for 2 s still means auto until
// stopped, without the dialog's limits.
#include <string>

#include "core/round_history.h"
#include "platform/animator.h"
#include "platform/input_field.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace slots {

class SlotMachine;

class AutoPlay : public platform::Behaviour<AutoPlay> {
public:
    static constexpr int kUntilStopped = -1;

    SlotMachine* machine = nullptr;
    platform::Animator* dialog = nullptr;
    platform::Text* remainingLabel = nullptr;  // beside SPIN while autoplay runs
    platform::Text* stopFeatureCaption = nullptr;
    platform::InputField* stopWinField = nullptr;
    platform::InputField* stopLossField = nullptr;
    std::vector<platform::Button*> countButtons;  // 10, 25, 50, 100, until stopped, in that order

    // The dialog's choices.
    void ChooseCount(int spins);  // kUntilStopped for no count
    void ToggleStopOnFeature();
    int chosenCount() const { return chosen_; }
    bool stopOnFeature() const { return stopOnFeature_; }
    // Starts autoplay with the choices and closes the dialog; nothing when the machine would
    // not spin now (a spin or a feature under way).
    void Begin();
    void OpenDialog();
    void CloseDialog();

    // An amount typed into a field: digits with optional group separators; 0 when empty or
    // not an amount (no stop).
    static double ParseAmount(const std::string& text);

    // What the settlement of each spin tells it (core/round_history.h's SettledSpin).
    void OnSettled(bool freeSpin, const SettledSpin& spin);

    bool running() const { return running_; }
    int remaining() const { return remaining_; }

    void Start() override;
    void Update() override;

private:
    void Stop();
    void ShowRemaining();
    int chosen_ = 10;
    bool stopOnFeature_ = false;
    bool running_ = false;
    int remaining_ = 0;
    double stopWin_ = 0, stopLoss_ = 0;
    double startBalance_ = 0;
};

}  // namespace slots
