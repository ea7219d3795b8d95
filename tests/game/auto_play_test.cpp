// The autoplay dialog through the QA driver: autoplay stops after its count (a free-spin series
// playing to its end without counting) and at each stop condition, on the spin that meets it;
// the remaining count shows and the auto-spin button stops it at once.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "features/auto_play.h"
#include "tests/game/qa_script_fixture.h"

namespace slots {
namespace {

using nlohmann::json;
using testing::PlayScript;

// A rich player past the generous first spins, on "Game".
const std::string kStart = "seed 11\nsetting mm 100000000000\nsetting-int totalSpin 1000\nstart Game\n";
// Three scatters: ten free spins. And two lines of the first symbol, a win of 1,900,000.
constexpr const char* kScatters = "6 0 1 2 3 4 6 5 0 1 2 3 6 4 5";
constexpr const char* kLineWin = "0 0 4 1 0 5 2 4 0 3 5 1 4 0 2";

// The paid rounds of a history dump, oldest first.
std::vector<json> Rounds(const json& history) { return std::vector<json>(history.rbegin(), history.rend()); }

double SpinWin(const json& round) { return round["wins"]["lines"].get<double>() + round["wins"]["twoScatter"].get<double>(); }

TEST(AutoPlayTest, StopsAfterItsCountAndAFreeSpinSeriesCountsForNothing) {
    const auto d = PlayScript(kStart + "click butAutoMenu\nadvance 1\nclick AutoCount10\nforce-result " + kScatters +
                        "\nclick AutoStart\nadvance 8\ndump object AutoRemaining\nadvance 600\n"
                        "dump machine\ndump history\ndump object AutoRemaining\n");
    ASSERT_EQ(d.size(), 4u);
    EXPECT_TRUE(d[0]["active"].get<bool>());
    EXPECT_EQ(d[0]["components"][0]["text"], "AUTO: 9 LEFT") << "the first spin has settled";
    EXPECT_FALSE(d[1]["isAuto"].get<bool>());
    const auto rounds = Rounds(d[2]);
    ASSERT_EQ(rounds.size(), 10u) << "ten paid spins";
    EXPECT_GE(rounds[0]["series"].size(), 10u) << "the first won a series, played to its end";
    EXPECT_FALSE(d[3]["active"].get<bool>()) << "no count once it stopped";
}

TEST(AutoPlayTest, StopsOnTheSpinThatStartsAFeatureOnceItsSeriesEnds) {
    const auto d = PlayScript(kStart + "click butAutoMenu\nadvance 1\nclick AutoCountUntilStopped\nclick AutoStopFeature\n"
                                 "force-result " + std::string(kScatters) +
                        "\nclick AutoStart\nadvance 600\ndump machine\ndump history\n");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_FALSE(d[0]["isAuto"].get<bool>());
    EXPECT_EQ(d[0]["totalFreeSpins"], 0) << "the series played to its end";
    ASSERT_EQ(d[1].size(), 1u) << "no paid spin after the one that started the free spins";
    EXPECT_EQ(d[1][0]["features"], json::array({"freeSpins"}));
}

TEST(AutoPlayTest, StopsOnTheFirstSpinThatWinsMoreThanTheAmount) {
    // Until stopped, a stop at a single win over 1,000,000: random spins until one wins more.
    const auto d = PlayScript(kStart + "click butAutoMenu\nadvance 1\nclick AutoCount100\ntype AutoStopWin 1,000,000\n"
                                 "click AutoStart\nadvance 3000\ndump machine\ndump history\n");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_FALSE(d[0]["isAuto"].get<bool>());
    const auto rounds = Rounds(d[1]);
    ASSERT_FALSE(rounds.empty());
    ASSERT_LT(rounds.size(), 100u) << "the stop came before the count";
    for (std::size_t i = 0; i + 1 < rounds.size(); ++i) EXPECT_LE(SpinWin(rounds[i]), 1'000'000) << i;
    EXPECT_GT(SpinWin(rounds.back()), 1'000'000);
}

TEST(AutoPlayTest, StopsOnTheFirstSpinThatTakesTheBalanceDownByTheAmount) {
    const auto d = PlayScript(kStart + "click butAutoMenu\nadvance 1\nclick AutoCountUntilStopped\ntype AutoStopLoss 2000000\n"
                                 "click AutoStart\nadvance 3000\ndump machine\ndump history\n");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_FALSE(d[0]["isAuto"].get<bool>());
    const auto rounds = Rounds(d[1]);
    ASSERT_FALSE(rounds.empty());
    const double start = rounds[0]["before"];
    for (std::size_t i = 0; i + 1 < rounds.size(); ++i) EXPECT_LT(start - rounds[i]["after"].get<double>(), 2'000'000) << i;
    EXPECT_GE(start - rounds.back()["after"].get<double>(), 2'000'000);
    EXPECT_EQ(d[0]["money"], rounds.back()["after"]);
}

TEST(AutoPlayTest, TheAutoSpinButtonStopsItAtOnceAndTheKeyOpensTheDialog) {
    const auto d = PlayScript(kStart + "key A\nadvance 1\ndump object AutoPlayDialog\nclick AutoCount50\nclick AutoStart\n"
                                 "advance 30\nclick butAutoSpin\nadvance 60\ndump machine\ndump history\n"
                                 "advance 60\ndump history\ndump object AutoRemaining\n");
    ASSERT_EQ(d.size(), 5u);
    EXPECT_TRUE(d[0]["active"].get<bool>());
    EXPECT_FALSE(d[1]["isAuto"].get<bool>());
    EXPECT_LT(d[2].size(), 50u);
    EXPECT_EQ(d[3].size(), d[2].size()) << "nothing more after the stop";
    EXPECT_FALSE(d[4]["active"].get<bool>());
}

TEST(AutoPlayTest, AmountsReadWithOrWithoutSeparators) {
    EXPECT_EQ(AutoPlay::ParseAmount("1,000,000"), 1'000'000);
    EXPECT_EQ(AutoPlay::ParseAmount("250000"), 250'000);
    EXPECT_EQ(AutoPlay::ParseAmount(""), 0);
    EXPECT_EQ(AutoPlay::ParseAmount("12abc"), 0);
    EXPECT_EQ(AutoPlay::ParseAmount("-5"), 0);
}

}  // namespace
}  // namespace slots
