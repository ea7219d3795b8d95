// Scene navigation, as a QA script plays it: the lobby's controls open their machines, the
// back key quits, and the quick-play controls open the first machine.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/qa/qa_runner.h"
#include "content/scenes.h"

namespace slots::qa {
namespace {

// Plays short QA scripts from the lobby or a machine and checks the scene, the quit flag, the
// settings and the errors that come back. Play gives each script a Runner of its own and collects
// its status, its dumps in printed order and its error text. The tests then index the dumps by the
// order of the script's dump commands.
struct Played {
    int status;
    std::vector<nlohmann::json> dumps;
    std::string err;
};

Played Play(const std::string& script) {
    std::ostringstream out, err;
    std::istringstream in(script);
    Runner runner(out, err);
    // The members of a braced list are initialised left to right, so the script has finished by
    // the time the error text is copied.
    Played p{runner.Run(in), {}, err.str()};
    std::istringstream lines(out.str());
    for (std::string l; std::getline(lines, l);) p.dumps.push_back(nlohmann::json::parse(l));
    return p;
}

TEST(LobbyNavigationTest, TheGameStartsInTheLobby) {
    EXPECT_STREQ(content::kStartScene, "Lobby");
    const Played p = Play("start Lobby\ndump scene\n");
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.dumps.at(0)["scene"], "Lobby");
    EXPECT_EQ(p.dumps.at(0)["quit"], false);
}

TEST(LobbyNavigationTest, EachControlOpensItsMachineAtTheEndOfTheFrame) {
    // The number in a control's name is not the machine's: LoadGame1 leads to Game2, and LoadGame3
    // to Game.
    const std::pair<const char*, const char*> routes[] = {
        {"LoadGame1", "Game2"}, {"LoadGame2", "Game3"}, {"LoadGame3", "Game"},
        {"butPlayNow", "Game"}, {"butTest", "Game"},
    };
    for (auto [control, machine] : routes) {
        // The first dump follows the click with no advance between them, so it still sees the
        // lobby; the 0.05 seconds after it let the change happen.
        const Played p = Play(std::string("start Lobby\nadvance 0.5\nclick ") + control +
                              "\ndump scene\nadvance 0.05\ndump scene\ndump machine\n");
        ASSERT_EQ(p.status, 0) << control << ": " << p.err;
        ASSERT_EQ(p.dumps.size(), 3u) << control;
        EXPECT_EQ(p.dumps[0]["scene"], "Lobby") << control << ": the change waits for the frame to end";
        EXPECT_EQ(p.dumps[1]["scene"], machine) << control;
        EXPECT_EQ(p.dumps[2]["lanes"], 9) << control << ": a started machine";
    }
}

TEST(LobbyNavigationTest, TheBackKeyQuitsFromTheLobbyAndOnlyDumpsRunAfterwards) {
    // The click after the quit is accepted without an error, yet the scene stays the lobby;
    // without the quit, LoadGame1 would have opened Game2.
    const Played p = Play(
        "start Lobby\n"
        "advance 0.1\n"
        "key Escape\n"
        "advance 0.1\n"
        "click LoadGame1\n"
        "advance 1\n"
        "dump scene\n");
    ASSERT_EQ(p.status, 0) << p.err;
    ASSERT_EQ(p.dumps.size(), 1u);
    EXPECT_EQ(p.dumps[0]["scene"], "Lobby") << "nothing runs once the game has quit";
    EXPECT_EQ(p.dumps[0]["quit"], true);
}

TEST(LobbyNavigationTest, TheBackKeyDoesNotQuitAMachine) {
    const Played p = Play("start Game\nadvance 0.1\nkey Escape\nadvance 0.1\ndump scene\n");
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.dumps.at(0)["quit"], false);
}

TEST(LobbyNavigationTest, ADragNeedsSomethingThatTakesDrags) {
    const Played ok = Play("start Lobby\ndrag Pages -120 0 0.1\ndump scene\n");
    EXPECT_EQ(ok.status, 0) << ok.err << ": a drag on the pages goes to their scroll view";
    // The failing drag is the script's second line, and the error has to name it.
    const Played bad = Play("start Lobby\ndrag Background -120 0 0.1\n");
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("line 2"), std::string::npos) << bad.err;
    const Played unknown = Play("start Lobby\ndrag Nowhere 1 0 0.1\n");
    EXPECT_NE(unknown.err.find("unknown object"), std::string::npos) << unknown.err;
}

// The balance reaches the settings only on the pause, so the dumps on either side of it differ.
// The script's tenth line is wrong on purpose: it makes the status non-zero, while the two dumps
// printed before it remain.
TEST(LobbyNavigationTest, PausingTheGameStoresTheCoinWheelBalance) {
    const Played p = Play(
        "start Lobby\n"
        "click butFortuneWheel\n"
        "advance 0.5\n"
        "random-int 0\n"
        "click butSpinWheel\n"
        "advance 6\n"
        "dump settings\n"
        "pause on\n"
        "dump settings\n"
        "pause sideways\n");
    EXPECT_NE(p.status, 0) << "pause takes on or off";
    EXPECT_NE(p.err.find("line 10"), std::string::npos) << p.err;
    ASSERT_EQ(p.dumps.size(), 2u);
    EXPECT_FALSE(p.dumps[0].contains("COINS_COUNT"));
    EXPECT_EQ(p.dumps[1]["COINS_COUNT"], 2750) << "3,000 - 300 + the first segment's 50";
}

}  // namespace
}  // namespace slots::qa
