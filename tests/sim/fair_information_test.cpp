// The return to player and hit frequency that each machine's pay table shows (its content
// file's measured figures) lie within the 95 % interval of a fresh simulator run with another
// seed than the one that measured them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "app/sim/options.h"
#include "app/sim/report.h"
#include "app/sim/runner.h"
#include "content/machine_content.h"
#include "content/scenes.h"

namespace slots::sim {
namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr std::int64_t kSpins = 3'000;  // the sanitizers' run looks for memory faults, not power
#else
constexpr std::int64_t kSpins = 100'000;
#endif

struct Machine {
    const char* scene;
    const char* file;
};

class FairFiguresTest : public ::testing::TestWithParam<Machine> {};

TEST_P(FairFiguresTest, TheShownFiguresLieWithinTheIntervalOfARunWithAnotherSeed) {
    const content::MachineDef def = content::LoadMachineFile(content::ContentDir() + "/machines/" + GetParam().file);
    content::RegisterScenes();
    Options o;
    o.machine = GetParam().scene;
    o.spins = kSpins;
    o.seed = static_cast<std::uint64_t>(def.fair.measuredSeed) + 20'261'224;
    o.threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    o.progress = false;
    const Summary s = Summarise(sim::Run(o).stats);
    ASSERT_EQ(s.spins, kSpins);
    const double rtp = def.fair.returnToPlayer / 100;
    EXPECT_GE(rtp, s.ciLow) << "run: " << s.rtp;
    EXPECT_LE(rtp, s.ciHigh) << "run: " << s.rtp;
    // The hit frequency's interval: a share of paid spins, by the normal approximation.
    const double n = static_cast<double>(s.spins);
    const double half = 1.96 * std::sqrt(s.hitFrequency * (1 - s.hitFrequency) / n);
    const double hit = def.fair.hitFrequency / 100;
    EXPECT_GE(hit, s.hitFrequency - half) << "run: " << s.hitFrequency;
    EXPECT_LE(hit, s.hitFrequency + half) << "run: " << s.hitFrequency;
}

INSTANTIATE_TEST_SUITE_P(Machines, FairFiguresTest,
                         ::testing::Values(Machine{"Game", "game.json"}, Machine{"Game2", "game2.json"},
                                           Machine{"Game3", "game3.json"}),
                         [](const ::testing::TestParamInfo<Machine>& machine) { return std::string(machine.param.scene); });

}  // namespace
}  // namespace slots::sim
