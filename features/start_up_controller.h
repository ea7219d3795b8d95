#pragma once
// The day reward screen: a calendar of day tiles, each with its day number and reward name,
// the third day marked as the current one. A display only: it counts no days and pays nothing.
#include <vector>

#include "features/wheel_reward.h"
#include "platform/object.h"
#include "platform/sprite.h"
#include "platform/ui.h"

namespace slots {

class StartUpController : public platform::Behaviour<StartUpController> {
public:
    // Day tiles in day order: each has a toggle, child 1 the reward name, child 3 the day label.
    std::vector<platform::Transform*> daysRewards;
    std::vector<platform::SpriteRef> days;       // per day, the current-day picture
    std::vector<platform::SpriteRef> daysCount;  // per day, the day-number picture
    std::vector<WheelReward> reward;             // per day; only the name is shown
    platform::Image* showDay = nullptr;
    platform::Image* showDayCount = nullptr;
    // The tile marked as today's: the third as the calendar shows it alone; the day reward
    // (features/day_reward.h) sets the streak's day.
    int currentDay = 2;

    // Labels the tiles that have a reward ("DAY 1", ...), then marks the current day.
    void Start() override;
    // Marks the current day's tile and pictures (and no other tile).
    void RewardByDay();
};

}  // namespace slots
