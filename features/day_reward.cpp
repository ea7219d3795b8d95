/*
 * Pays one reward per UTC day and keeps the streak in the settings. StateOn holds the date rule
 * alone; Now feeds it the clock and the stored values, and both Claim and Show work from that
 * result. Claim changes the stored balance under "mm" directly, and Update redraws when the day
 * number changes.
 */
#include "features/day_reward.h"

#include <algorithm>

#include "features/start_up_controller.h"
#include "platform/engine.h"
#include "platform/format.h"

namespace slots {

namespace {
constexpr std::int64_t kDay = 86'400;

std::int64_t Today() {
    const std::int64_t now = platform::Engine::Current().WallClock();
    // Rounds down before 1970 too: second -1 gives -86400 / 86400 = day -1, where plain division
    // would give 0.
    return now >= 0 ? now / kDay : (now - kDay + 1) / kDay;
}
}  // namespace

DayReward::State DayReward::StateOn(std::int64_t today, std::int64_t lastDay, int streak,
                                    const std::vector<double>& rewards) {
    State s;
    if (lastDay >= 0 && today <= lastDay) {
        s.day = std::max(streak, 1);
        s.claimable = false;
    } else if (lastDay >= 0 && today == lastDay + 1) {
        // A streak of 3 last claimed on day 10 makes day 11 the fourth; day 12 falls through to
        // the restart at 1.
        s.day = std::max(streak, 0) + 1;
    } else {
        s.day = 1;
    }
    // The day is at least 1, so the index can't go below 0; with seven rewards, day 9 takes index
    // 6. An empty list leaves the reward at 0.
    if (!rewards.empty())
        s.reward = rewards[static_cast<std::size_t>(std::min<std::size_t>(static_cast<std::size_t>(s.day), rewards.size()) - 1)];
    return s;
}

DayReward::State DayReward::Now() const {
    const auto& settings = platform::Settings();
    const std::int64_t streak = settings.GetInt(kStreakKey, 0);
    // The clamp keeps a damaged stored streak inside int, with room for the + 1 in StateOn.
    return StateOn(Today(), settings.GetInt(kLastDayKey, -1),
                   static_cast<int>(std::clamp<std::int64_t>(streak, 0, 1'000'000)), rewards);
}

bool DayReward::Claim() {
    const State s = Now();
    if (!s.claimable) return false;
    auto& engine = platform::Engine::Current();
    auto& settings = engine.settings();
    double balance = 0;
    // A missing balance starts from 6000000, but one that can't be parsed counts as 0.
    if (!platform::ParseDouble(settings.GetString("mm", "6000000"), balance)) balance = 0;
    // The balance, the streak and the day go out in one write: a kill leaves all or none.
    settings.SetString("mm", platform::FormatGeneral(balance + s.reward));
    settings.SetInt(kStreakKey, s.day);
    settings.SetInt(kLastDayKey, Today());
    if (!settings.Flush()) engine.log.Error("could not save the day reward");
    const auto cause = static_cast<std::size_t>(MoneyCause::DayReward);
    ledger.totals[cause] += s.reward;
    ledger.counts[cause] += 1;
    if (ledger.keepEntries) ledger.entries.push_back({s.reward, MoneyCause::DayReward, engine.time()});
    Show();
    return true;
}

void DayReward::Start() {
    double balance = 0;
    ledger.start = platform::ParseDouble(platform::Settings().GetString("mm", "6000000"), balance) ? balance : 0;
    if (claimButton) claimButton->AddOnClick([this] { Claim(); });
    Show();
}

void DayReward::Update() {
    // Midnight passes while the lobby is open: the next day's claim opens.
    if (Today() != shownDay_) Show();
}

void DayReward::Show() {
    shownDay_ = Today();
    const State s = Now();
    if (calendar) {
        // The calendar's day counts from 0 and stops at the last reward: day 9 of seven gives 6,
        // and an empty list gives 0.
        calendar->currentDay = std::min(s.day, static_cast<int>(std::max<std::size_t>(rewards.size(), 1))) - 1;
        calendar->RewardByDay();
    }
    if (claimButton) claimButton->interactable = s.claimable;
    if (statusLabel)
        statusLabel->text = s.claimable ? "DAY " + std::to_string(s.day) + ": CLAIM " + platform::FormatMoney(s.reward)
                                        : "DAY " + std::to_string(s.day) + " CLAIMED: COME BACK TOMORROW";
}

}  // namespace slots
