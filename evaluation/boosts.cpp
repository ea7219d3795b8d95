// The machine's surroundings: the background picture and the special offer.
#include "core/slot_machine.h"
#include "platform/engine.h"

namespace slots {

void SlotMachine::UpdateBackground() {
    if (background.empty()) return;
    const int n = static_cast<int>(background.size());
    int r;
    do r = platform::Random().Range(0, n);
    while (r == lastBG && n > 1);
    lastBG = r;
    if (BG) BG->sprite = background[static_cast<std::size_t>(r)];
    if (n > 1) Invoke("UpdateBackground", 180);
}

void SlotMachine::SpecialOffer() {
    if (specialOffer) specialOffer->SetTrigger("Open");
}

}  // namespace slots
