// The reality check through the QA driver: it shows after the set time of play with the time
// played and the session's net result, holds play and autoplay while it shows, and lets the
// player go on or back to the lobby; off, it never shows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "features/reality_check.h"
#include "tests/game/qa_script_fixture.h"

namespace slots {
namespace {

using nlohmann::json;
using testing::PlayScript;

std::string Text(const json& texts, const std::string& path) {
    for (const json& t : texts)
        if (t["path"] == path) return t["text"];
    return "(no text at " + path + ")";
}

// A grid that pays nothing.
constexpr const char* kNothing = "0 2 4 1 3 5 2 4 0 3 5 1 4 0 2";

TEST(RealityCheckTest, ShowsAfterTheSetTimeOfPlayAndHoldsPlayUntilContinue) {
    const auto d = PlayScript(std::string("setting-int realityCheckMinutes 30\nstart Game\n") + "force-result " + kNothing +
                        "\nclick butSpin\nadvance 4\n"
                        "advance 1790\ndump object RealityCheckPanel\n"  // 29 min 54 s
                        "advance 10\ndump object RealityCheckPanel\ndump texts\n"
                        "click butSpin\nadvance 4\ndump machine\n"
                        "click RealityContinue\nadvance 1\ndump object RealityCheckPanel\n"
                        "click butSpin\nadvance 4\ndump machine\n");
    ASSERT_EQ(d.size(), 6u);
    EXPECT_FALSE(d[0]["active"].get<bool>()) << "not before 30 minutes";
    EXPECT_TRUE(d[1]["active"].get<bool>());
    EXPECT_EQ(Text(d[2], "Canvas/RealityCheckPanel/RealityPlayed"), "YOU HAVE PLAYED FOR 30 min");
    EXPECT_EQ(Text(d[2], "Canvas/RealityCheckPanel/RealityResult"), "NET RESULT THIS SESSION: -450,000");
    EXPECT_EQ(d[3]["totalSpin"], 1) << "no spin while it shows";
    EXPECT_FALSE(d[4]["active"].get<bool>());
    EXPECT_EQ(d[5]["totalSpin"], 2);
}

TEST(RealityCheckTest, AutoplayWaitsUnderItAndGoesOnAfterContinue) {
    // Auto mode by holding SPIN for 2 s, past the device's generous first spins (no bonus
    // game holds the loop); the check comes after 30 minutes, once the spin under way settles.
    const auto d = PlayScript(
        "seed 4\nsetting mm 100000000000\nsetting-int totalSpin 1000\nsetting-int realityCheckMinutes 30\n"
        "start Game\npress butSpin\nadvance 2.1\nrelease butSpin\n"
        "advance 1830\ndump object RealityCheckPanel\ndump machine\n"
        "advance 60\ndump machine\n"
        "click RealityContinue\nadvance 60\ndump machine\ndump object RealityCheckPanel\n");
    ASSERT_EQ(d.size(), 5u);
    EXPECT_TRUE(d[0]["active"].get<bool>());
    EXPECT_TRUE(d[1]["isAuto"].get<bool>());
    EXPECT_EQ(d[2]["totalSpin"], d[1]["totalSpin"]) << "autoplay waits";
    EXPECT_GT(d[3]["totalSpin"].get<int>(), d[2]["totalSpin"].get<int>()) << "and goes on";
    EXPECT_FALSE(d[4]["active"].get<bool>());
}

TEST(RealityCheckTest, TheLobbyButtonLeavesAndOffMeansNever) {
    const auto lobby = PlayScript("setting-int realityCheckMinutes 120\nstart Game3\nadvance 7201\nclick RealityLobby\nadvance 1\ndump scene\n");
    ASSERT_EQ(lobby.size(), 1u);
    EXPECT_EQ(lobby[0]["scene"], "Lobby");
    const auto off = PlayScript("setting-int realityCheckMinutes 0\nstart Game\nadvance 10800\ndump object RealityCheckPanel\n");
    EXPECT_FALSE(off[0]["active"].get<bool>());
}

// The session's play goes on across machines: neither the way to the lobby nor a machine's entry
// restarts its clock or its result; a new game is a new session.
TEST(RealityCheckTest, TheClockAndTheResultGoOnAcrossMachines) {
    const auto d = PlayScript(std::string("setting soffer 1\nsetting-int realityCheckMinutes 30\nstart Game\n") + "force-result " +
                        kNothing +
                        "\nclick butSpin\nadvance 1200\n"
                        "click butLobby\nadvance 30\n"  // the lobby's time is no play
                        "click LoadGame1\nadvance 590\ndump object RealityCheckPanel\n"  // 29 min 50 s of play
                        "advance 20\ndump object RealityCheckPanel\ndump texts\n");
    ASSERT_EQ(d.size(), 3u);
    EXPECT_FALSE(d[0]["active"].get<bool>()) << "not before 30 minutes of play";
    EXPECT_TRUE(d[1]["active"].get<bool>()) << "30 minutes in two machines";
    EXPECT_EQ(Text(d[2], "Canvas/RealityCheckPanel/RealityPlayed"), "YOU HAVE PLAYED FOR 30 min");
    EXPECT_EQ(Text(d[2], "Canvas/RealityCheckPanel/RealityResult"), "NET RESULT THIS SESSION: -450,000");
    // The next game starts its own session, with nothing of this one's play.
    const auto next = PlayScript("setting-int realityCheckMinutes 30\nstart Game\nadvance 600\ndump object RealityCheckPanel\n");
    ASSERT_EQ(next.size(), 1u);
    EXPECT_FALSE(next[0]["active"].get<bool>()) << "a new game counts its own play";
}

// A new interval counts from the last check (or the start) at once: a shorter one chosen after
// longer play brings the check now; off and on again starts a whole interval.
TEST(RealityCheckTest, ANewIntervalIsInForceAtOnce) {
    const auto d = PlayScript(
        "start Game\nadvance 2400\ndump object RealityCheckPanel\n"  // 40 minutes of the usual hour
        "setting-int realityCheckMinutes 30\nadvance 1\ndump object RealityCheckPanel\n"
        "click RealityContinue\nsetting-int realityCheckMinutes 0\nadvance 600\n"
        "setting-int realityCheckMinutes 30\nadvance 1790\ndump object RealityCheckPanel\n"
        "advance 20\ndump object RealityCheckPanel\n");
    ASSERT_EQ(d.size(), 4u);
    EXPECT_FALSE(d[0]["active"].get<bool>());
    EXPECT_TRUE(d[1]["active"].get<bool>()) << "40 minutes played are past the new 30";
    EXPECT_FALSE(d[2]["active"].get<bool>()) << "a whole interval after it was turned on again";
    EXPECT_TRUE(d[3]["active"].get<bool>());
}

TEST(RealityCheckTest, IntervalsAndPlayedTimesRead) {
    EXPECT_EQ(RealityCheck::PlayedText(59), "0 min");
    EXPECT_EQ(RealityCheck::PlayedText(25 * 60 + 5), "25 min");
    EXPECT_EQ(RealityCheck::PlayedText(3600 + 5 * 60), "1 h 05 min");
    EXPECT_EQ(RealityCheck::PlayedText(2 * 3600), "2 h 00 min");
}

}  // namespace
}  // namespace slots
