// The kill test, scaled down: `slots-qa kill-test --kills 10` plays the monkey on a data
// directory in a process of its own, kills it with SIGKILL at random moments and starts it
// again on its files. Every start must show the balance the harness recorded from what the game
// showed (or one it had written and not yet shown) and every free spin shown (or fewer written
// since) on its machine, every paid spin must take its stake once, across the kills too, every
// feature game shown (a bonus won, the chests opened, a risk pot, the wheel's decided prize) must
// have been written before it showed and come back as shown after a restart, play must go on
// after every restart, and the player's own checks must hold. Real wall-clock delays
// are the point of this test. The full run (100 kills) is in the README.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <regex>
#include <string>

namespace {

std::string RunKillTest(int kills, int seed, int* status) {
    const std::string cmd =
        std::string(SLOTS_QA_BIN) + " kill-test --kills " + std::to_string(kills) + " --seed " + std::to_string(seed) + " 2>&1";
    std::string out;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), buf.size(), pipe)) out += buf.data();
    *status = ::pclose(pipe);
    return out;
}

long Figure(const std::string& out, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex(pattern))) return -1;
    return std::stol(m[1]);
}

TEST(KillHarness, EveryRestartShowsTheRecordedBalanceAndPlaysOn) {
    int status = -1;
    const std::string out = RunKillTest(10, 7, &status);
    std::printf("%s", out.c_str());
    ASSERT_NE(out.find("kill test: 10 kills"), std::string::npos) << out;
    // Every start matches: the ten restarts after the kills and the first, and the player's own
    // returns from the lobby.
    const long starts = Figure(out, R"(starts matching the record: \d+ of (\d+) )");
    EXPECT_GE(starts, 11) << out;
    EXPECT_EQ(Figure(out, R"(starts matching the record: (\d+) of )"), starts) << out;
    EXPECT_EQ(Figure(out, R"(runs with no spin (\d+))"), 0) << out;
    EXPECT_EQ(Figure(out, R"(invariant breaks the player found (\d+))"), 0) << out;
    EXPECT_GT(Figure(out, R"(spins (\d+),)"), 10) << "the player hardly played: the kills proved little";
    EXPECT_EQ(Figure(out, R"(starts that lost free spins shown: (\d+))"), 0) << out;
    EXPECT_EQ(Figure(out, R"(paid spins that took no stake: (\d+))"), 0) << out;
    EXPECT_EQ(Figure(out, R"(feature games a restart brought back as shown: \d+ \(.*\), lost or changed (\d+))"), 0) << out;
    EXPECT_EQ(Figure(out, R"(prizes or pots shown before they were saved: (\d+))"), 0) << out;
    EXPECT_NE(out.find("kill test: passed"), std::string::npos) << out;
}

}  // namespace
