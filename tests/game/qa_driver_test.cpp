// The QA driver: scripts run against a headless scene; errors name their line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/qa/qa_runner.h"

namespace slots::qa {
namespace {

struct Result {
    int status;
    std::vector<nlohmann::json> dumps;
    std::string err;
};

Result Play(const std::string& script) {
    std::ostringstream out, err;
    std::istringstream in(script);
    Runner runner(out, err);
    Result r{runner.Run(in), {}, err.str()};
    std::istringstream lines(out.str());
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
    EXPECT_EQ(r.dumps[0]["labels"]["betLabel"], "400,000");
    bool sawShow = false;
    for (auto& t : r.dumps[1]) sawShow |= t["object"] == "Canvas/MainGame" && t["trigger"] == "Show";
    EXPECT_TRUE(sawShow);
    EXPECT_TRUE(r.dumps[2].empty()) << "a dump lists what happened since the last one";
}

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
        {"start Game\nforce-roll 1 2 3\n", "line 2: force-roll needs 15 symbol indices"},
        {"start Game\nforce-result 0 0 0 0 0 0 0 0 0 0 0 0 0 0 99\n", "line 2: symbol index out of range"},
        {"start Game\ndump everything\n", "line 2: unknown dump \"everything\""},
    };
    for (auto& c : cases) {
        const Result r = Play(c.script);
        EXPECT_NE(r.status, 0) << c.script;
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
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.dumps[0]["active"]);
    EXPECT_FALSE(r.dumps[1]["isAuto"]) << "a hidden control takes no click";
}

}  // namespace
}  // namespace slots::qa
