#pragma once
// The day reward: the calendar counts consecutive days of play, each day's claim being its
// day of play; once a day the player claims that day's reward, which is credited to the balance
// with its own cause. After day 7 every day pays day 7's reward while the streak lasts; a
// missed day starts again at day 1. Days are calendar days of the wall clock, in UTC.
#include <cstdint>
#include <vector>

#include "core/slot_machine.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace slots {

class StartUpController;

class DayReward : public platform::Behaviour<DayReward> {
public:
    static constexpr const char* kStreakKey = "dayRewardStreak";  // days in the streak, the last claim's included
    static constexpr const char* kLastDayKey = "dayRewardClaimed";  // the day of the last claim, since 1970

    std::vector<double> rewards;           // credits on days 1 to 7 of a streak
    StartUpController* calendar = nullptr; // its tiles mark the streak's day
    platform::Button* claimButton = nullptr;
    platform::Text* statusLabel = nullptr;
    // The credits this lobby gave, by cause (the day reward's own).
    CreditsLedger ledger;

    struct State {
        int day = 1;           // the streak's day that today is (claimed or not)
        bool claimable = true;  // today's reward is still to claim
        double reward = 0;      // what today pays
    };
    // The state on `today` (days since 1970) after a last claim on `lastDay` (-1: never) that
    // made the streak `streak` days long. A clock set back before the last claim claims
    // nothing until the day after it.
    static State StateOn(std::int64_t today, std::int64_t lastDay, int streak, const std::vector<double>& rewards);
    State Now() const;
    // Credits today's reward and counts the day; false (and nothing changes) when today's
    // reward has been claimed.
    bool Claim();

    void Start() override;
    void Update() override;

private:
    void Show();
    std::int64_t shownDay_ = -2;  // the day the labels were last written for
};

}  // namespace slots
