// A steady frame of the heavy scenes allocates nothing in our code: the frame benchmark's
// script played in the test's window, with the counting allocator the program links; and the
// save the game makes in the middle of play allocates nothing either.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/desktop/alloc_count.h"
#include "app/desktop/bench.h"
#include "platform/settings.h"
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

// The saves of rounds of play: the balance, the free spins and a text (the experience) change
// and are written, the file and its last good copy swapped each time. None of them allocates,
// the first included, not even as the balance gains digits.
TEST(SavedGame, SavesInTheMiddleOfPlayAllocateNothing) {
    if (!CountingAllocations()) GTEST_SKIP() << "allocations are not counted under the sanitizers";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("slots-desktop-saves-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        // A file as a player's: some dozens of keys, written once before this session.
        platform::FileSettingsStore before((dir / "settings.txt").string());
        for (int i = 0; i < 40; ++i) before.SetInt("machine" + std::to_string(i) + "Bet", i * 10);
        before.SetString("playerName", "A player with a long name");
        before.SetInt("COINS_COUNT", 500);
        ASSERT_TRUE(before.Flush());
    }
    platform::FileSettingsStore store((dir / "settings.txt").string());
    // The keys the game writes during play exist from its start on.
    const std::string coins = "COINS_COUNT", spins = "freeSpinsLeft", exp = "playerEXP";
    store.SetInt(spins, 0);
    store.SetString(exp, "0");
    const AllocationCount start = AllocationsSoFar();
    std::int64_t balance = 500;
    for (int round = 0; round < 60; ++round) {
        balance = balance * 13 / 10 + 1;  // from three digits to ten
        store.SetInt(coins, balance);
        store.SetInt(spins, round % 12);
        store.SetString(exp, std::to_string(balance * 3));
        ASSERT_TRUE(store.Flush());
    }
    const std::uint64_t allocations = AllocationsSoFar().ours - start.ours;
    EXPECT_EQ(store.GetInt(coins), balance);
    EXPECT_EQ(platform::FileSettingsStore((dir / "settings.txt").string()).GetInt(coins), balance)
        << "the saves reached the file";
    EXPECT_EQ(allocations, 0u) << "allocations in 60 saves";
    std::filesystem::remove_all(dir);
}

}  // namespace slots::desktop::test
