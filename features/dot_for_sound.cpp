/*
 * Finds the peg's picture on waking, then reports each collision to the fortune wheel, if there is
 * one, which plays a tick.
 */
#include "features/dot_for_sound.h"

#include "features/fortune_wheel.h"
#include "screens/copy_refs.h"

namespace slots {

void DotForSound::Awake() {
    pointSprite = pointSprite ? InCopy(*this, pointSprite) : nullptr;
    if (!pointSprite) pointSprite = gameObject()->GetComponent<platform::Image>();
}

void DotForSound::OnCollisionEnter2D(platform::Collider2D&) {
    if (FortuneWheel* wheel = FortuneWheel::Get()) wheel->HitStart(pointSprite);
}

}  // namespace slots
