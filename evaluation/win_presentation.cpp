// Showing what a spin won: the win labels, the free-spin counter and panel.
#include "core/slot_machine.h"
#include "platform/format.h"

namespace slots {

void SlotMachine::SetWin(double val) {
    if (totalFreeSpins >= 1) totalFeeWin += val;
    if (winLabel) winLabel->text = platform::FormatMoney(val);
    if (winLabelShow) winLabelShow->text = val > 0 ? platform::FormatMoney(val) : "";
    lastWin = val;
}

void SlotMachine::ShowWin() {
    if (!winLabelShow || winLabelShow->text.empty() || !animWin) return;
    animWin->ResetTrigger("Open");
    animWin->SetTrigger("Open");
}

void SlotMachine::SetFreeSpins(int val) {
    if (freeSpinsLabel) freeSpinsLabel->text = std::to_string(val);
}

void SlotMachine::DisplayFreeSpins(bool isON) {
    if (!freeSpinsObject) return;
    auto* anim = freeSpinsObject->GetComponent<platform::Animator>();
    if (isON) {
        if (anim) anim->SetTrigger("Open");
        return;
    }
    // The boost symbol ends with the free spins.
    indexRandom = -1;
    if (cardRandom)
        if (auto* card = cardRandom->GetChild(1))
            if (auto* a = card->gameObject->GetComponent<platform::Animator>()) a->SetTrigger("Close");
    if (anim) anim->SetTrigger("Close");
}

}  // namespace slots
