// A way back from a machine, and the player's settings, played through the QA driver: the
// LOBBY button and the back key, the bet and lines each machine keeps, the settings panel's
// effects and their survival across a new start, and the slam stop.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/qa/qa_runner.h"

namespace slots::qa {
namespace {

// Plays whole sessions written as scripts, one command a line, and judges them by their JSON
// dumps. Play feeds a script to a new Runner and returns its status, its dumps in script order and
// its error text. Tests pick dumps by index, so adding or removing a dump command shifts the
// numbers used after it. What one run should inherit from another has to be written into its
// script, which SeedFrom does with dumped settings.
struct Result {
    int status;
    std::vector<nlohmann::json> dumps;
    std::string err;
};

Result Play(const std::string& script) {
    std::ostringstream out, err;
    std::istringstream in(script);
    Runner runner(out, err);
    // The members of a braced list are evaluated from left to right, so Run has finished before
    // the error text is read. Assigning these in another order could lose the messages.
    Result r{runner.Run(in), {}, err.str()};
    std::istringstream lines(out.str());
    // Each dump fills one line of the output; a line that is not JSON makes parse throw and fails
    // the test.
    for (std::string l; std::getline(lines, l);) r.dumps.push_back(nlohmann::json::parse(l));
    return r;
}

// The text of the label whose path ends with `suffix`, in a "dump texts" ("" when none shows).
std::string TextAt(const nlohmann::json& texts, const std::string& suffix) {
    for (const auto& t : texts) {
        const std::string path = t["path"];
        // The length is compared first because the subtraction would wrap round for a path shorter
        // than the suffix. The first match wins, so the suffix should be long enough to single out
        // one label, as in "butSpin/Caption".
        if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
            return t["text"];
    }
    return "";
}

// Neighbouring reels share no symbol: no line pays.
const char* const kLose = "force-result 0 1 2 3 4 5 0 1 2 3 4 5 0 1 2\n";

// Two presses of PlusBet lead to bet index 2, and two of MinusLine take nine lines down to seven.
// Game2 is visited in between, and its bet is changed there, so that settings shared by mistake
// between machines would show up on the return.
TEST(WayBackTest, TheLobbyButtonLeadsToAnotherMachineAndBackWithBalanceBetAndLinesKept) {
    const Result r = Play(std::string("setting soffer 1\nstart Game\n") +
                          "click PlusBet\nclick PlusBet\nclick MinusLine\nclick MinusLine\n" + kLose +
                          "click butSpin\n"
                          "click butLobby\n"  // refused: the reels still roll
                          "advance 0.1\n"
                          "dump scene\n"
                          "advance 6\n"
                          "dump machine\n"
                          "click butLobby\n"
                          "advance 0.1\n"
                          "dump scene\n"
                          "click LoadGame1\n"  // Game2, never played: its own first bet and nine lines
                          "advance 0.1\n"
                          "dump machine\n"
                          "click PlusBet\n"
                          "key Escape\n"
                          "advance 0.1\n"
                          "dump scene\n"
                          "click LoadGame3\n"  // Game again
                          "advance 0.1\n"
                          "dump machine\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.dumps.size(), 6u);
    EXPECT_EQ(r.dumps[0]["scene"], "Game") << "no way out while the reels roll";
    // Taken after the spin has been paid for and the reels have landed, so this is the balance
    // that both later machines must show.
    const auto& played = r.dumps[1];
    EXPECT_EQ(played["lanes"], 7);
    EXPECT_EQ(played["betIndex"], 2);
    EXPECT_EQ(r.dumps[2]["scene"], "Lobby");
    const auto& other = r.dumps[3];
    // The balance belongs to the player and goes along to the other machine, while the number of
    // lines starts at that machine's own nine.
    EXPECT_EQ(other["money"], played["money"]);
    EXPECT_EQ(other["lanes"], 9);
    EXPECT_EQ(other["labels"]["moneyLabel"], played["labels"]["moneyLabel"]);
    EXPECT_EQ(r.dumps[4]["scene"], "Lobby") << "Escape in a machine with nothing open leads to the lobby";
    const auto& again = r.dumps[5];
    EXPECT_EQ(again["money"], played["money"]);
    EXPECT_EQ(again["lanes"], 7);
    EXPECT_EQ(again["betIndex"], 2);
    EXPECT_EQ(again["labels"]["lineBetLabel"], played["labels"]["lineBetLabel"]);
    EXPECT_EQ(again["labels"]["betLabel"], played["labels"]["betLabel"]);
}

TEST(WayBackTest, EscapeClosesWhatIsOpenBeforeItLeavesAndQuitsFromTheLobby) {
    // Each Escape is followed by a pause and a dump, so the script can tell what that one press
    // did. A press closes one thing at most: it takes a second one to leave the machine, and from
    // the lobby another to quit.
    const Result r = Play(
        "setting soffer 1\n"
        "start Game\n"
        "click butSettings\n"
        "advance 0.5\n"
        "dump object SettingsScreen\n"
        "key Escape\n"
        "advance 0.5\n"
        "dump object SettingsScreen\n"
        "dump scene\n"
        "click butPayTable\n"
        "advance 0.5\n"
        "key Escape\n"
        "advance 0.5\n"
        "dump object PayTableScreen\n"
        "dump scene\n"
        "key Escape\n"
        "advance 0.1\n"
        "dump scene\n"
        "click butSettings\n"
        "advance 0.5\n"
        "key Escape\n"
        "advance 0.5\n"
        "dump scene\n"
        "key Escape\n"
        "advance 0.1\n"
        "dump scene\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.dumps.size(), 8u);
    EXPECT_EQ(r.dumps[0]["active"], true);
    EXPECT_EQ(r.dumps[1]["active"], false) << "Escape closed the settings";
    EXPECT_EQ(r.dumps[2]["scene"], "Game");
    EXPECT_EQ(r.dumps[3]["active"], false) << "Escape closed the pay table";
    EXPECT_EQ(r.dumps[4]["scene"], "Game");
    EXPECT_EQ(r.dumps[5]["scene"], "Lobby");
    EXPECT_EQ(r.dumps[6]["scene"], "Lobby") << "in the lobby Escape closes the settings first";
    // Scene dumps also carry the quit flag. It has to be false here, or closing the settings in
    // the lobby would have ended the game as well.
    EXPECT_EQ(r.dumps[6]["quit"], false);
    EXPECT_EQ(r.dumps[7]["quit"], true);
}

TEST(WayBackTest, EscapeClosesTheHistoryTheAutoplayDialogAndTheRealityCheck) {
    // The interval is set to 30 minutes before the start. The dialogs use up about 2 s, and 1800 s
    // more bring the session past the half hour, so the panel is up when its dump is taken.
    const Result r = Play(
        "setting soffer 1\n"
        "setting-int realityCheckMinutes 30\n"
        "start Game\n"
        "click butHistory\n"
        "advance 0.5\n"
        "dump object HistoryScreen\n"
        "key Escape\n"
        "advance 0.5\n"
        "dump object HistoryScreen\n"
        "click butAutoMenu\n"
        "advance 0.5\n"
        "dump object AutoPlayDialog\n"
        "key Escape\n"
        "advance 0.5\n"
        "dump object AutoPlayDialog\n"
        "dump scene\n"
        "advance 1800\n"
        "dump object RealityCheckPanel\n"
        "key Escape\n"
        "advance 0.5\n"
        "dump object RealityCheckPanel\n"
        "dump scene\n"
        "key Escape\n"
        "advance 0.1\n"
        "dump scene\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.dumps.size(), 9u);
    EXPECT_EQ(r.dumps[0]["active"], true);
    EXPECT_EQ(r.dumps[1]["active"], false) << "Escape closed the history";
    EXPECT_EQ(r.dumps[2]["active"], true);
    EXPECT_EQ(r.dumps[3]["active"], false) << "Escape closed the autoplay dialog";
    EXPECT_EQ(r.dumps[4]["scene"], "Game") << "and only the dialog";
    EXPECT_EQ(r.dumps[5]["active"], true) << "the reality check came after 30 minutes";
    EXPECT_EQ(r.dumps[6]["active"], false) << "Escape answered the reality check as Continue";
    EXPECT_EQ(r.dumps[7]["scene"], "Game");
    EXPECT_EQ(r.dumps[8]["scene"], "Lobby") << "with nothing open, Escape leaves";
}

// The forced result lists the symbols reel by reel, three to a reel from top to bottom. The middle
// symbols are therefore the 2nd, 5th and 8th numbers, each 0, which makes the three of a kind.
TEST(WayBackTest, EscapeInTheRiskGameCollects) {
    // The first symbol three times on the middle line: a win that the risk game may double.
    const Result r = Play(
        "setting soffer 1\n"
        "start Game\n"
        "force-result 1 0 2 3 0 4 5 0 1 2 3 4 5 4 3\n"
        "click butSpin\n"
        "advance 8\n"
        "click butRisk\n"
        "advance 1\n"
        "dump machine\n"
        "key Escape\n"
        "advance 2\n"
        "dump machine\n"
        "dump scene\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The 8 s before the risk button is clicked let the reels land and the win be shown, since the
    // risk game needs a win to play for.
    EXPECT_EQ(r.dumps[0]["inRisk"], true);
    EXPECT_EQ(r.dumps[1]["inRisk"], false);
    EXPECT_EQ(r.dumps[2]["scene"], "Game") << "the first Escape only collects";
}

// The settings a run's dump shows, as lines that seed the next run's store (a new start).
std::string SeedFrom(const nlohmann::json& settings) {
    std::string script;
    // Numbers become "setting-int" lines and the rest "setting" lines: a volume of 90 gives
    // "setting-int musicVolume 90". A value that is not a number has to be a string, as the
    // conversion throws on other types.
    for (auto& [key, value] : settings.items())
        script += value.is_number() ? "setting-int " + key + " " + std::to_string(value.get<long long>()) + "\n"
                                    : "setting " + key + " " + value.get<std::string>() + "\n";
    return script;
}

TEST(PlayerSettingsTest, TheyOutliveARestartAndTakeEffect) {
    // Changed in the panel, in one run...
    const Result changed = Play(
        "start Game\n"
        "click butSettings\n"
        "click SoundToggle\n"
        "click QuickSpinToggle\n"
        "click ReducedMotionToggle\n"
        "click MusicVolumeDown\n"
        "click RealityCheckChoice\n"
        "dump settings\n"
        "dump texts\n");
    ASSERT_EQ(changed.status, 0) << changed.err;
    const auto& stored = changed.dumps[0];
    EXPECT_EQ(stored["soundOn"], 0);
    EXPECT_EQ(stored["quickSpin"], 1);
    EXPECT_EQ(stored["reducedMotion"], 1);
    EXPECT_EQ(stored["musicVolume"], 90);
    // Full screen was not touched in the panel, yet it appears in the store with its value of 0.
    EXPECT_EQ(stored["fullScreen"], 0);
    EXPECT_EQ(TextAt(changed.dumps[1], "SoundToggle/Caption"), "OFF");
    EXPECT_EQ(TextAt(changed.dumps[1], "QuickSpinToggle/Caption"), "ON");
    // The reality check's interval goes round its choices from the usual 60 minutes.
    EXPECT_EQ(stored["realityCheckMinutes"], 120);
    EXPECT_EQ(TextAt(changed.dumps[1], "RealityCheckChoice/Caption"), "120 MIN");

    // ... and in force in the next, from the store alone.
    const std::string win = "force-result 1 0 2 3 0 4 5 0 1 2 3 4 5 4 3\nclick butSpin\nadvance 8\n";
    const std::string spin = "setting soffer 1\nstart Game\ndump sounds\n" + win + "dump sounds\ndump machine\n";
    // The seed lines stand before "start Game", so the settings are in the store when the scene
    // comes up. The rest of the script is the same for both runs, so differences between them come
    // from the settings alone.
    const Result quiet = Play(SeedFrom(stored) + spin);
    const Result usual = Play(spin);
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    ASSERT_EQ(usual.status, 0) << usual.err;
    // Index 1 is the sounds dump taken after the winning spin; index 0 was taken before it.
    EXPECT_TRUE(quiet.dumps[1].empty()) << "sound off: no one-shot is recorded: " << quiet.dumps[1];
    EXPECT_FALSE(usual.dumps[1].empty());

    // Quick spin: the reels land at 0.175, 0.30, 0.425, 0.55 and 0.675 s, half the usual times.
    const auto quick = quiet.dumps[2]["reelLandings"].get<std::vector<double>>();
    const auto normal = usual.dumps[2]["reelLandings"].get<std::vector<double>>();
    ASSERT_EQ(quick.size(), 5u);
    ASSERT_EQ(normal.size(), 5u);
    // The moment of the spin is worked back from the first normal landing, which comes 0.35 s
    // after the press. The last reel then lands at 0.35 + 4 * 0.25 = 1.35 s normally and at 0.675
    // s in a quick spin.
    const double start = normal[0] - 0.35;  // both spins start at the same moment
    for (std::size_t c = 0; c < 5; ++c) {
        EXPECT_NEAR(normal[c] - start, 0.35 + 0.25 * static_cast<double>(c), 1e-9);
        EXPECT_NEAR(quick[c] - start, 0.175 + 0.125 * static_cast<double>(c), 1e-9) << "reel " << c;
    }
    // Quick spin may change only the timing; the forced grid has to land unchanged.
    EXPECT_EQ(quiet.dumps[2]["grid"], usual.dumps[2]["grid"]);

    // Reduced motion: the balance's coin flight spawns at most a tenth of its coins.
    const long long coins = usual.dumps[2]["coinsFlown"], fewer = quiet.dumps[2]["coinsFlown"];
    // With at least 50 coins a tenth is five or more, which leaves room for the reduced flight to
    // be small and still not empty.
    EXPECT_GE(coins, 50);
    EXPECT_GT(fewer, 0);
    // Multiplying avoids the rounding of an integer division: of 57 coins, 5 pass because 50 is
    // not above 57, and 6 do not.
    EXPECT_LE(fewer * 10, coins);

    // The reality check, set to two hours, does not come after one.
    const std::string hour = "start Game\nadvance 3610\ndump object RealityCheckPanel\n";
    // 3610 s is just over the usual 60 minutes and well short of the 120 chosen in the panel, so
    // one wait tells the two settings apart.
    const Result later = Play(SeedFrom(stored) + hour);
    const Result sooner = Play(hour);
    ASSERT_EQ(later.status, 0) << later.err;
    EXPECT_EQ(later.dumps[0]["active"], false);
    EXPECT_EQ(sooner.dumps[0]["active"], true);
}

// 45 is not among the choices and reads as 60, so the first click moves on to 120, as it would
// from a stored 60. The round is 60, 120, 0, 30 and back to 60, where a stored 0 means off.
TEST(PlayerSettingsTest, TheRealityCheckChoiceGoesRoundAndAStrayValueReadsAsTheUsualHour) {
    const Result r = Play(
        "setting-int realityCheckMinutes 45\n"
        "start Game\n"
        "click butSettings\n"
        "dump texts\n"
        "click RealityCheckChoice\n"
        "dump settings\n"
        "click RealityCheckChoice\n"
        "dump settings\n"
        "dump texts\n"
        "click RealityCheckChoice\n"
        "click RealityCheckChoice\n"
        "dump settings\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.dumps.size(), 5u);
    EXPECT_EQ(TextAt(r.dumps[0], "RealityCheckChoice/Caption"), "60 MIN");
    EXPECT_EQ(r.dumps[1]["realityCheckMinutes"], 120);
    EXPECT_EQ(r.dumps[2]["realityCheckMinutes"], 0);
    EXPECT_EQ(TextAt(r.dumps[3], "RealityCheckChoice/Caption"), "OFF");
    EXPECT_EQ(r.dumps[4]["realityCheckMinutes"], 60) << "off, 30, and round to 60";
}

TEST(SlamStopTest, AStopLandsTheReelsAtOnceOnTheSameGrid) {
    // The seed and the waiting time before the spin are the same in both runs, so both draw the
    // same result and only the stop differs.
    const std::string start = "seed 7\nsetting soffer 1\nstart Game\nadvance 1\n";
    const Result rolled = Play(start + "click butSpin\nadvance 0.2\ndump texts\nadvance 8\ndump texts\ndump machine\n");
    // The second click on the spin button is the stop. It comes at 0.2 s, before the first reel
    // would land at 0.35 s, so all five reels are still rolling. The machine is dumped with no
    // time advanced, so the landings must be recorded by the press itself.
    const Result slammed = Play(start + "click butSpin\nadvance 0.2\nclick butSpin\ndump machine\nadvance 8\ndump machine\n");
    ASSERT_EQ(rolled.status, 0) << rolled.err;
    ASSERT_EQ(slammed.status, 0) << slammed.err;
    EXPECT_EQ(TextAt(rolled.dumps[0], "butSpin/Caption"), "STOP");
    EXPECT_EQ(TextAt(rolled.dumps[1], "butSpin/Caption"), "SPIN");
    const auto landed = slammed.dumps[0]["reelLandings"].get<std::vector<double>>();
    ASSERT_EQ(landed.size(), 5u) << "every reel landed at the press";
    for (double t : landed) EXPECT_DOUBLE_EQ(t, landed[0]);
    EXPECT_EQ(slammed.dumps[1]["grid"], rolled.dumps[2]["grid"]);
    // The money is compared after 8 s in both runs, when any win has been added, so stopping early
    // must not change what is paid.
    EXPECT_EQ(slammed.dumps[1]["money"], rolled.dumps[2]["money"]);
}

TEST(OfflineTest, WithoutTheServerTheJackpotAndTheRankingSayOffline) {
    const Result r = Play("start Game\nadvance 0.5\nclick butRank\nadvance 1\ndump machine\ndump texts\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The label's colour tag is part of the text, so the comparison covers the markup as well as
    // the word.
    EXPECT_EQ(r.dumps[0]["labels"]["labelJackpot"], "<color=yellow>JACKPOT:</color> offline");
    EXPECT_EQ(TextAt(r.dumps[1], "RankingStatus"), "offline");
    EXPECT_EQ(TextAt(r.dumps[1], "Headings/ExpHeading"), "EXPERIENCE");
}

// "1,234,567" for 1234567.
std::string Grouped(long long n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        // A comma goes in when the digits still to come are a multiple of three: for 1234567
        // before the 2nd digit (six left) and the 5th (three left). The k > 0 test keeps 123456
        // from starting with a comma. The number must not be negative, as a minus sign would be
        // counted as a digit.
        if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
        out += digits[k];
    }
    return out;
}

// Three bonus symbols on the middle line open the bonus screen.
const char* const kBonus = "force-result 1 0 2 3 9 4 5 9 1 2 9 4 5 4 3\n";

TEST(FeatureScreensTest, TheWheelSaysWhatItPaidAndTheChestsTheirTotal) {
    std::string watch;
    // The message may be up for only part of the time, so the labels are read each quarter second
    // for 15 s instead of once at a guessed moment.
    for (int i = 0; i < 60; ++i) watch += "advance 0.25\ndump texts\n";
    // The forced bonus symbols stand in the middle of the second, third and fourth reels, so the
    // feature opens without one on the first reel.
    const Result wheel = Play(std::string("setting soffer 1\nstart Game\n") + kBonus + "click butSpin\nadvance 6\nclick spinBut\n" + watch +
                              "dump machine\n");
    ASSERT_EQ(wheel.status, 0) << wheel.err;
    const long long paid = wheel.dumps.back()["ledger"]["wheel"];
    // A positive amount is required, or the search below would be looking for a win of nothing.
    ASSERT_GT(paid, 0);
    bool said = false;
    // The last dump is the machine's and holds no labels, so the loop stops one short of it.
    for (std::size_t i = 0; i + 1 < wheel.dumps.size(); ++i) {
        const std::string text = TextAt(wheel.dumps[i], "BonusScreen/BonusPaid");
        // An empty text means that the label is not showing at this moment. Each time it does show
        // it must already give the final amount, so a figure that counted up would fail.
        if (text.empty()) continue;
        EXPECT_EQ(text, "WON " + Grouped(paid));
        said = true;
    }
    EXPECT_TRUE(said) << "the wheel never said what it paid";

    // The same forced symbols open the chests in Game2. The total is read once before a chest is
    // picked, where it has to stand at 0, and once after.
    const Result chests = Play(std::string("setting soffer 1\nstart Game2\n") + kBonus +
                               "click butSpin\nadvance 6\ndump texts\nclick Chest1\nadvance 1\ndump texts\n");
    ASSERT_EQ(chests.status, 0) << chests.err;
    EXPECT_EQ(TextAt(chests.dumps[0], "BonusScreen/BonusPaid"), "TOTAL 0");
    const std::string after = TextAt(chests.dumps[1], "BonusScreen/BonusPaid");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. It leaves the amount open, because the script does not fix what the chest holds.
    EXPECT_TRUE(after.rfind("TOTAL", 0) == 0) << after;
    EXPECT_NE(after, "TOTAL 0") << "the first chest's prize (or its empty end) shows in the total";
}

}  // namespace
}  // namespace slots::qa
