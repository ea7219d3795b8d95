// A steady frame of the heavy scenes allocates nothing in our code: the frame benchmark's
// script played in the test's window, with the counting allocator the program links.
#include <gtest/gtest.h>

#include "app/desktop/alloc_count.h"
#include "app/desktop/bench.h"
#include "window_fixture.h"

namespace slots::desktop::test {

TEST_F(WindowTest, SteadyFramesOfTheHeavyScenesAllocateNothing) {
    if (!CountingAllocations()) GTEST_SKIP() << "allocations are not counted under the sanitizers";
    Open("");
    app->engine().recording = false;  // as the program plays
    // Enough frames for each scene's round: the coin flight, the big win's count-up, a free
    // spin of the series, the wheel's turn, a chest, the risk game's card.
    const BenchReport report = RunBench(*app, 300, nullptr);
    ASSERT_TRUE(report.error.empty()) << report.error;
    ASSERT_EQ(report.scenes.size(), 9u);
    for (const BenchFigures& f : report.scenes) {
        EXPECT_GT(f.steadyFrames, f.frames / 2) << f.name << ": most frames are steady";
        EXPECT_EQ(f.steadyFramesAllocating, 0) << FormatFigures(f);
    }
    EXPECT_EQ(report.overall.oursPerSteadyFrame, 0.0);
}

}  // namespace slots::desktop::test
