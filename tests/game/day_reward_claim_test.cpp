// The day reward pays: once a day through the claim in the lobby, counting a streak of days
// (day 7's reward from the seventh day on) and starting again at day 1 after a missed day,
// over dates set with the QA driver's clock.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "features/day_reward.h"
#include "tests/game/qa_script_fixture.h"

namespace slots {
namespace {

using nlohmann::json;
using testing::PlayScript;

constexpr long long kMorning = 1'800'000'000;  // 2027-01-15 08:00 UTC
constexpr long long kDay = 86'400;

// Opens the day reward screen of a fresh lobby at `when`, claims twice, and dumps the lobby
// before and after.
std::string ClaimAt(long long when) {
    return "clock " + std::to_string(when) +
           "\nstart Lobby\nclick butDayReward\nadvance 1\ndump lobby\nclick ClaimDayReward\nclick ClaimDayReward\n"
           "dump lobby\ndump object ClaimDayReward\n";
}

TEST(DayRewardClaimTest, PaysOnceADayCountsTheStreakAndStartsAgainAfterAMissedDay) {
    const double rewards[] = {500'000, 1'000'000, 2'000'000, 3'000'000, 5'000'000, 8'000'000, 10'000'000};
    std::string script = "setting mm 1000\n";
    // Eight days in a row (the last at a later hour), then a day missed.
    const long long days[] = {0, 1, 2, 3, 4, 5, 6, 7, 9};
    for (long long d : days) script += ClaimAt(kMorning + d * kDay + (d == 7 ? 15 * 3600 : 0));
    script += "dump settings\n";
    const auto dumps = PlayScript(script);
    ASSERT_EQ(dumps.size(), 9u * 3 + 1);
    double balance = 1000;
    const int expectedDay[] = {1, 2, 3, 4, 5, 6, 7, 8, 1};
    for (std::size_t i = 0; i < 9; ++i) {
        const json& before = dumps[i * 3];
        const json& after = dumps[i * 3 + 1];
        const double pays = rewards[std::min(expectedDay[i], 7) - 1];
        SCOPED_TRACE("claim " + std::to_string(i));
        EXPECT_EQ(before["dayReward"]["day"], expectedDay[i]);
        EXPECT_TRUE(before["dayReward"]["claimable"].get<bool>());
        EXPECT_EQ(before["dayReward"]["reward"], pays);
        EXPECT_EQ(std::stod(before["balance"].get<std::string>()), balance);
        balance += pays;
        EXPECT_EQ(std::stod(after["balance"].get<std::string>()), balance) << "the second claim pays nothing";
        EXPECT_FALSE(after["dayReward"]["claimable"].get<bool>());
        EXPECT_EQ(after["ledger"]["day reward"], pays) << "credited with its own cause";
        for (const json& c : dumps[i * 3 + 2]["components"])
            if (c["type"] == "Button") {
                EXPECT_FALSE(c["clickable"].get<bool>()) << "the claim greys out";
            }
    }
    EXPECT_EQ(dumps.back()["dayRewardStreak"], 1);
    EXPECT_EQ(dumps.back()["dayRewardClaimed"], (kMorning + 9 * kDay) / kDay);
}

TEST(DayRewardClaimTest, TheDayStateFollowsTheLastClaim) {
    const std::vector<double> r = {1, 2, 3, 4, 5, 6, 7};
    struct Case {
        long long today, last;
        int streak;
        int day;
        bool claimable;
        double reward;
    } cases[] = {
        {100, -1, 0, 1, true, 1},   // never claimed
        {100, 100, 3, 3, false, 3},  // claimed today
        {100, 99, 3, 4, true, 4},    // claimed yesterday: the streak goes on
        {100, 99, 9, 10, true, 7},   // past day 7: day 7's reward
        {100, 98, 5, 1, true, 1},    // a day missed
        {100, 105, 2, 2, false, 2},  // the clock set back before the last claim
    };
    for (const Case& c : cases) {
        const DayReward::State s = DayReward::StateOn(c.today, c.last, c.streak, r);
        EXPECT_EQ(s.day, c.day) << c.today << " " << c.last;
        EXPECT_EQ(s.claimable, c.claimable) << c.today << " " << c.last;
        EXPECT_EQ(s.reward, c.reward) << c.today << " " << c.last;
    }
}

}  // namespace
}  // namespace slots
