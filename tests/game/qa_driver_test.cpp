// The QA driver: scripts run against a headless scene; errors name their line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/qa/qa_runner.h"

namespace slots::qa {
namespace {

// Plays short QA scripts through the real runner and checks what comes back: the exit status, the
// JSON its dumps print and the error text. Play turns a script into a Result, and each test then
// reads the dumps by index, in the order of the script's dump commands. Tests that read dumps
// check the status first, mostly with an ASSERT, because a script that stops early leaves fewer
// dumps than the indices expect.
struct Result {
    int status;
    std::vector<nlohmann::json> dumps;
    std::string err;
};

Result Play(const std::string& script) {
    std::ostringstream out, err;
    std::istringstream in(script);
    Runner runner(out, err);
    // The braces evaluate from left to right, so the run is over before err.str() copies the error
    // text. Swapping the two members would capture an empty error.
    Result r{runner.Run(in), {}, err.str()};
    std::istringstream lines(out.str());
    // Each output line has to be one whole JSON document; anything else makes parse throw and
    // fails the test.
    for (std::string l; std::getline(lines, l);) r.dumps.push_back(nlohmann::json::parse(l));
    return r;
}

TEST(QaDriverTest, SettingsSeedTheStoreBeforeTheSceneStarts) {
    const Result r = Play(
        "# a comment line\n"
        "setting mm 250000   # trailing comment\n"
        "setting-int totalSpin 7\n"
        "start Game\n"
        "dump machine\n"
        "dump settings\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.dumps.size(), 2u);
    EXPECT_EQ(r.dumps[0]["money"], 250000);
    EXPECT_EQ(r.dumps[0]["totalSpin"], 7);
    EXPECT_EQ(r.dumps[0]["labels"]["moneyLabel"], "250,000");
    // A value given with "setting" is dumped as text, while one given with "setting-int" comes
    // back as a number, hence the quotes here and none on the next line.
    EXPECT_EQ(r.dumps[1]["mm"], "250000");
    EXPECT_EQ(r.dumps[1]["totalSpin"], 7);
}

TEST(QaDriverTest, ControlsAreClickedByNameAndTriggersAreListedOnce) {
    const Result r = Play(
        "start Game\n"
        "click MinusLine\n"
        "click MinusBet\n"
        "dump machine\n"
        "setting soffer 0\n"
        "dump triggers\n"
        "dump triggers\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.dumps[0]["lanes"], 8);
    EXPECT_EQ(r.dumps[0]["betIndex"], 0) << "the lowest step stays";
    // The label shows the whole stake: 400,000 is 8 lines at 50,000 each, so it also proves that
    // the MinusLine click reached the bet.
    EXPECT_EQ(r.dumps[0]["labels"]["betLabel"], "400,000");
    bool sawShow = false;
    for (auto& t : r.dumps[1]) sawShow |= t["object"] == "Canvas/MainGame" && t["trigger"] == "Show";
    EXPECT_TRUE(sawShow);
    EXPECT_TRUE(r.dumps[2].empty()) << "a dump lists what happened since the last one";
}

TEST(QaDriverTest, TheMachineDumpShowsTheLevelAsItsLabelsDo) {
    const Result r = Play(
        "setting-int playerLevel 3\n"
        "setting playerEXP 2000000\n"
        "setting playerCurEXP 120000\n"
        "start Game\n"
        "force-result 0 0 4 1 0 5 2 4 0 3 5 1 4 0 2\n"
        "click butSpin\n"
        "advance 4\n"
        "dump machine\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto& d = r.dumps[0];
    ASSERT_TRUE(d.contains("level"));
    const auto& level = d["level"];
    EXPECT_EQ(level["vLevel"], 3);
    // The one forced spin adds the same 45,000 to both counters: 120,000 becomes 165,000 within
    // the level, and 2,000,000 becomes 2,045,000 in all.
    EXPECT_EQ(level["vCurrExp"], 120'000 + 45'000);
    EXPECT_EQ(level["allEXP"], 2'000'000 + 45'000);
    EXPECT_EQ(d["labels"]["LevelName"], std::to_string(level["vLevel"].get<int>()));
    EXPECT_EQ(d["labels"]["LevelProcess"], std::to_string(level["vCurrExp"].get<long long>()) + "/" +
                                               std::to_string(level["vExpLeft"].get<long long>()));
}

TEST(QaDriverTest, TheClockCommandSetsTheWallClockTheOfferGoesBy) {
    const Result r = Play(
        "setting mm 30000\n"
        "clock 1767225600\n"
        "start Game\n"
        "advance 0.5\n"
        "click ClaimOffer\n"
        "dump machine\n"
        "dump settings\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The opening 30,000 plus the offer's 6,000,000; the ledger entry below holds the offer's part
    // alone.
    EXPECT_EQ(r.dumps[0]["money"], 6'030'000);
    EXPECT_EQ(r.dumps[0]["ledger"]["offer"], 6'000'000);
    EXPECT_EQ(r.dumps[1]["offerClaimed"], 1767225600) << "the time of the claim, by the clock the script set";
    EXPECT_NE(Play("clock soon\n").status, 0);
}

TEST(QaDriverTest, QueuedOutcomeDrawsForceASpinAndPresentationDrawsChangeNone) {
    // The spin's first outcome draws: its flags (0.95: line wins allowed), then reel 1's rows.
    const std::string spin = "click butSpin\nadvance 3\ndump machine\n";
    const Result forced = Play("seed 5\nstart Game\nrandom 0.95\nrandom-int 2 2 2\n" + spin);
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(forced.dumps[0]["grid"][0], nlohmann::json({2, 2, 2}));
    // Another presentation seed, and queued presentation draws: the same spin, to the credit.
    const Result plain = Play("seed 5\nstart Game\n" + spin);
    // Both scripts share seed 5, which decides the outcome. If presentation took a draw from the
    // outcome stream, or the queued values reached it, the grids would part here.
    const Result other = Play("seed 5\nseed-fx 99\nstart Game\nrandom-int-fx 0 0 0 0 0 0 0\nrandom-fx 0.5\n" + spin);
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(plain.dumps[0]["grid"], other.dumps[0]["grid"]);
    EXPECT_EQ(plain.dumps[0]["money"], other.dumps[0]["money"]);
}

// Blank lines count towards the reported number: in the second case the faulty click is the third
// line, after an empty one.
TEST(QaDriverTest, ErrorsStopTheScriptWithTheirLineNumber) {
    struct Case {
        std::string script, message;
    } cases[] = {
        {"start Game\nfly away\n", "line 2: unknown command \"fly\""},
        {"start Game\n\nclick NoSuchButton\n", "line 3: unknown control \"NoSuchButton\""},
        {"start Nowhere\n", "line 1: unknown scene \"Nowhere\""},
        {"advance 1\n", "line 1: no scene"},
        {"start Game\nadvance soon\n", "line 2: bad time \"soon\""},
        {"random 1.5\n", "line 1: random values lie in [0, 1]"},
        {"random-fx -1\n", "line 1: random-fx values lie in [0, 1]"},
        {"random-int-fx\n", "line 1: random-int-fx takes values"},
        {"start Game\nforce-roll 1 2 3\n", "line 2: force-roll needs 15 symbol indices"},
        {"start Game\nforce-result 0 0 0 0 0 0 0 0 0 0 0 0 0 0 99\n", "line 2: symbol index out of range"},
        {"start Game\ndump everything\n", "line 2: unknown dump \"everything\""},
    };
    for (auto& c : cases) {
        const Result r = Play(c.script);
        EXPECT_NE(r.status, 0) << c.script;
        // The message is looked for as a substring, so the runner may print more around it.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(QaDriverTest, HiddenOrLockedControlsIgnoreThePointer) {
    const Result r = Play(
        "start Game\n"
        "setting-int unused 0\n"
        "advance 0.1\n"
        "dump object butAutoSpin\n"
        "click butAutoSpin\n"
        "dump machine\n");
    // A click on a hidden control is no script error, unlike a click on an unknown name, so the
    // status stays 0 and the dumps must show that nothing happened.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.dumps[0]["active"]);
    EXPECT_FALSE(r.dumps[1]["isAuto"]) << "a hidden control takes no click";
}

}  // namespace
}  // namespace slots::qa
