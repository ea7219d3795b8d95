#pragma once
// One segment of the coin fortune wheel. Its trigger tells the wheel which segment the pointer
// touched last; its pegs tick as they pass the pointer.
#include <vector>

#include "platform/contacts.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace slots {

class DotForSound;

class WheelPart : public platform::Behaviour<WheelPart>, public platform::ContactListener {
public:
    platform::Image* spRend = nullptr;
    platform::Text* valueText = nullptr;   // the prize label
    std::vector<DotForSound*> pointCollider;  // its pegs
    int index = 0;

    // A copy of the segment template finds its own parts.
    void Awake() override;
    // Anything touching the segment's trigger makes it the selected reward.
    void OnTriggerEnter2D(platform::Collider2D& other) override;
};

}  // namespace slots
