#pragma once
// A peg on the coin fortune wheel's rim: ticks when it hits the pointer.
#include "platform/contacts.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace slots {

class DotForSound : public platform::Behaviour<DotForSound>, public platform::ContactListener {
public:
    platform::Image* pointSprite = nullptr;  // its picture; its own object's when not set

    void Awake() override;
    void OnCollisionEnter2D(platform::Collider2D& other) override;
};

}  // namespace slots
