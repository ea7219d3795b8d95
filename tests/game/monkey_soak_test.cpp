// A short monkey soak on every machine: minutes of game time of random input, forced results and
// a moody server, with the invariants of app/qa/qa_monkey.h checked all along. The long soak is
// the command `slots-qa monkey` (README, Reliability).
#include <gtest/gtest.h>

#include <sstream>

#include "app/qa/qa_monkey.h"

namespace slots::testing {
namespace {

TEST(MonkeySoak, EveryMachineKeepsItsInvariantsUnderRandomPlay) {
    qa::MonkeyOptions o;
    o.gameSeconds = 15 * 60;  // long enough that every feature comes, whatever the seed
    o.seed = 20261223;
    const auto stats = qa::RunMonkey(o);
    std::ostringstream report;
    qa::PrintMonkeyReport(stats, report);
    ASSERT_EQ(stats.size(), 3u);
    qa::MonkeyStats all;
    for (const auto& s : stats) {
        EXPECT_EQ(s.breaks, 0) << report.str();
        EXPECT_GT(s.paidSpins, 0) << s.machine;
        all.freeSpins += s.freeSpins;
        all.bonusGames += s.bonusGames;
        all.riskGames += s.riskGames;
        all.failed += s.failed + s.hung;
    }
    // The soak reached the game's features and the server's failures, or it proved little.
    EXPECT_GT(all.freeSpins, 0) << report.str();
    EXPECT_GT(all.bonusGames, 0) << report.str();
    EXPECT_GT(all.riskGames, 0) << report.str();
    EXPECT_GT(all.failed, 0) << report.str();
}

// The reality check shows after its interval of play and its Lobby button leaves the machine;
// the soak follows the player to the lobby and back with every account kept.
TEST(MonkeySoak, TheRealityChecksWayToTheLobbyAndBackKeepsTheInvariants) {
    qa::MonkeyOptions o;
    o.machines = {"Game"};
    o.gameSeconds = 66 * 60;  // two checks
    o.realityCheckMinutes = 30;
    o.seed = 3;  // a path that takes the Lobby button
    const auto stats = qa::RunMonkey(o);
    std::ostringstream report;
    qa::PrintMonkeyReport(stats, report);
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0].breaks, 0) << report.str();
    EXPECT_GE(stats[0].realityChecks, 2) << report.str();
    EXPECT_GE(stats[0].lobbyVisits, 1) << report.str();
}

}  // namespace
}  // namespace slots::testing
