#pragma once
// A labelled reward: a segment of the bonus wheel, or a day of the day reward screen.
#include <string>

namespace slots {

struct WheelReward {
    std::string Name;  // label shown to the player
    int Reward = 0;    // credits paid
};

}  // namespace slots
