/*
 * Ties a segment to its own parts, then reports its index to the fortune wheel on each trigger
 * entry.
 */
#include "features/wheel_part.h"

#include "features/dot_for_sound.h"
#include "features/fortune_wheel.h"
#include "screens/copy_refs.h"

namespace slots {

void WheelPart::Awake() {
    spRend = InCopy(*this, spRend);
    valueText = InCopy(*this, valueText);
    for (auto*& dot : pointCollider) dot = InCopy(*this, dot);
    // Pegs for which InCopy gave null are dropped, leaving no null entries.
    std::erase(pointCollider, nullptr);
}

void WheelPart::OnTriggerEnter2D(platform::Collider2D&) {
    if (FortuneWheel* wheel = FortuneWheel::Get()) wheel->SelectedReward(index);
}

}  // namespace slots
