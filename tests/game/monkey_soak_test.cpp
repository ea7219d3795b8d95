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
    o.gameSeconds = 6 * 60;
    o.seed = 20261223;
    const auto stats = qa::RunMonkey(o);
    std::ostringstream report;
    qa::PrintMonkeyReport(stats, report);
    ASSERT_EQ(stats.size(), 3u);
    for (const auto& s : stats) {
        SCOPED_TRACE(s.machine);
        EXPECT_EQ(s.breaks, 0) << report.str();
        // The soak reached the game's features, or it proved little.
        EXPECT_GT(s.paidSpins, 0);
        EXPECT_GT(s.freeSpins, 0);
        EXPECT_GT(s.bonusGames, 0);
        EXPECT_GT(s.riskGames, 0);
        EXPECT_GT(s.failed + s.hung, 0);
    }
}

}  // namespace
}  // namespace slots::testing
