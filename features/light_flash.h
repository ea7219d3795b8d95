#pragma once
// A free-standing ring of lamps that switches between the idle blink and the spinning chasers
// at random every 5 to 10 seconds (see light_flash_patterns.h).
#include <array>
#include <vector>

#include "platform/object.h"
#include "platform/sprite.h"
#include "screens/small_parts.h"

namespace slots {

class LightFlash : public platform::Behaviour<LightFlash> {
public:
    platform::Transform* lightsParent = nullptr;
    std::vector<platform::SpriteRef> dots;  // off, on
    int count = 0;
    std::vector<DotLight*> lightObjs;  // the lamps found under lightsParent

    // Finds the lamps and starts the random switching.
    void Awake() override;
    // Picks a pattern at random and runs itself again 5 to 10 s later.
    void RandomAnimate();
    void AnimateWheel(bool playAnim);
    // Where the three spinning chasers start: lamps 0, N/3 and 2N/3.
    std::array<int, 3> SpinChaserStarts() const;
    bool OnMessage(std::string_view name, const platform::MessageArg& arg) override;
};

}  // namespace slots
