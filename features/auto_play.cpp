#include "features/auto_play.h"

#include "core/slot_machine.h"
#include "platform/engine.h"
#include "platform/format.h"

namespace slots {

namespace {
constexpr int kCounts[] = {10, 25, 50, 100, AutoPlay::kUntilStopped};
}

double AutoPlay::ParseAmount(const std::string& text) {
    double v = 0;
    bool digits = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            v = v * 10 + (c - '0');
            digits = true;
        } else if (c != ',' && c != '.' && c != ' ' && c != '\'') {
            return 0;
        }
        if (v > 1e15) return 0;
    }
    return digits ? v : 0;
}

void AutoPlay::Start() {
    if (dialog) dialog->gameObject()->SetActive(false);
    ChooseCount(chosen_);
    ShowRemaining();
}

void AutoPlay::ChooseCount(int spins) {
    chosen_ = spins;
    // The chosen count's button is the one that does not take a click.
    for (std::size_t i = 0; i < countButtons.size() && i < std::size(kCounts); ++i)
        if (countButtons[i]) countButtons[i]->interactable = kCounts[i] != spins;
}

void AutoPlay::ToggleStopOnFeature() {
    stopOnFeature_ = !stopOnFeature_;
    if (stopFeatureCaption) stopFeatureCaption->text = stopOnFeature_ ? "ON" : "OFF";
}

void AutoPlay::OpenDialog() {
    if (!machine || machine->isAuto || !machine->isInput || machine->InFeature() || machine->spinsHeld) return;
    if (dialog) dialog->SetTrigger("Show");
}

void AutoPlay::CloseDialog() {
    if (dialog && dialog->lastTrigger() == "Show") dialog->SetTrigger("Hide");
}

void AutoPlay::Begin() {
    if (!machine || machine->isAuto || !machine->isInput || machine->InFeature() || machine->spinsHeld) return;
    CloseDialog();
    remaining_ = chosen_;
    stopWin_ = stopWinField ? ParseAmount(stopWinField->text) : 0;
    stopLoss_ = stopLossField ? ParseAmount(stopLossField->text) : 0;
    startBalance_ = machine->money;
    running_ = true;
    ShowRemaining();
    // As a long press does: the auto-spin button takes SPIN's place, and the first spin starts.
    if (machine->butSpin) machine->butSpin->SetActive(false);
    if (machine->butAutoSpin) machine->butAutoSpin->SetActive(true);
    machine->ToggleAuto();
}

void AutoPlay::OnSettled(bool freeSpin, const SettledSpin& spin) {
    if (!running_ || !machine) return;
    if (!machine->isAuto) {  // stopped by the player
        Stop();
        return;
    }
    // A free spin counts for nothing and stops nothing: the series plays to its end.
    if (freeSpin) return;
    if (remaining_ > 0) --remaining_;
    const bool feature = spin.freeSpins || spin.bonus || spin.booster || spin.jackpot;
    const bool done = remaining_ == 0 || (stopOnFeature_ && feature) || (stopWin_ > 0 && machine->lastWin > stopWin_) ||
                      (stopLoss_ > 0 && startBalance_ - machine->money >= stopLoss_);
    if (done) {
        // Off now: the hand-back that follows starts no further paid spin (free spins go on).
        machine->ToggleAuto();
        Stop();
    }
    ShowRemaining();
}

void AutoPlay::Stop() {
    running_ = false;
    remaining_ = 0;
    ShowRemaining();
}

void AutoPlay::Update() {
    // Stopped by the player (the auto-spin button) between settlements.
    if (running_ && machine && !machine->isAuto && machine->totalFreeSpins <= 0) Stop();
    if (platform::Engine::Current().input.GetKeyDown("A")) {
        if (dialog && dialog->lastTrigger() == "Show") CloseDialog();
        else OpenDialog();
    }
}

void AutoPlay::ShowRemaining() {
    if (!remainingLabel) return;
    remainingLabel->gameObject()->SetActive(running_);
    remainingLabel->text = remaining_ == kUntilStopped ? "AUTO: UNTIL STOPPED" : "AUTO: " + std::to_string(remaining_) + " LEFT";
}

}  // namespace slots
