// The feature games' content: wheel rewards as the loader takes them, and what the QA dumps
// show of the feature games.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/qa/qa_runner.h"
#include "content/cards.h"
#include "content/machine_content.h"

namespace slots::testing {
namespace {

// Reads a machine file whole. A file that cannot be opened yields an empty text, which the search
// for the first reward then reports.
std::string MachineText(const std::string& file) {
    std::ifstream in(content::ContentDir() + "/machines/" + file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(FeatureContentTest, WheelRewardsMustBeWholeCreditsThatFitTheWheel) {
    const std::string text = MachineText("game.json");
    // The first match in the file has to be the wheel's first reward, because the expected message
    // names index 0.
    const std::string first = "\"reward\": 100000";
    ASSERT_NE(text.find(first), std::string::npos);
    // One value has a fraction; the other, 3,000,000,000, lies above 2,147,483,647, the largest
    // signed 32-bit number.
    for (const char* bad : {"\"reward\": 100000.5", "\"reward\": 3000000000"}) {
        std::string changed = text;
        changed.replace(changed.find(first), first.size(), bad);
        try {
            content::ParseMachine(changed, "game.json");
            ADD_FAILURE() << "accepted " << bad;
        } catch (const content::ContentError& e) {
            EXPECT_NE(std::string(e.what()).find("game.json: wheelRewards[0].reward"), std::string::npos) << e.what();
        }
    }
    const content::MachineDef ok = content::ParseMachine(text, "game.json");
    EXPECT_EQ(ok.wheelRewards.front().reward, 100000);
}

struct Played {
    int status;
    std::vector<nlohmann::json> dumps;
    std::string err;
};

// Hands back the status and the error text instead of checking them, so the test can stop with the
// runner's own messages.
Played Play(const std::string& script) {
    std::ostringstream out, err;
    std::istringstream in(script);
    qa::Runner runner(out, err);
    // Braced initialisers are evaluated from left to right, so the script has finished before the
    // error text is read. Putting err ahead of status in the struct would copy it before the run.
    Played r{runner.Run(in), {}, err.str()};
    std::istringstream lines(out.str());
    for (std::string l; std::getline(lines, l);) r.dumps.push_back(nlohmann::json::parse(l));
    return r;
}

TEST(FeatureContentTest, TheMachineDumpShowsTheDeckThePotTheWheelAndTheChests) {
    // A paid spin wins two lines of cherries (settled 2.6 s after the click); card 1 of the deck
    // in name order is "Clubs2": a right "black", and the pot is twice that win.
    const Played r = Play(
        "start Game\n"
        "dump machine\n"
        "force-result 0 0 4 1 0 5 2 4 0 3 5 1 4 0 2\n"
        "click butSpin\n"
        "advance 2.7\n"
        "click butRisk\n"
        "random-int 1\n"
        "click BetBlack\n"
        "advance 1\n"
        "click Collect\n"
        "dump machine\n"
        "advance 1\n"
        "dump machine\n"
        "click Collect\n"
        "dump machine\n"
        "start Game2\n"
        "dump machine\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.dumps.size(), 5u);
    const auto& start = r.dumps[0];
    std::vector<std::string> names = content::CardFaceNames();
    std::sort(names.begin(), names.end());
    // The deck must be in name order, since the scripted random-int is an index into it.
    EXPECT_EQ(start["deck"].get<std::vector<std::string>>(), names);
    EXPECT_EQ(start["deck"][1], "Clubs2");
    EXPECT_EQ(start["pot"], 0);
    EXPECT_EQ(start["riskTimes"], 0);
    ASSERT_EQ(start["wheelRewards"].size(), 8u);
    EXPECT_EQ(start["wheelRewards"][0]["Name"], "100K");
    EXPECT_EQ(start["wheelRewards"][0]["Reward"], 100000);
    EXPECT_FALSE(start.contains("chests")) << "no chests on the wheel machine";

    // The first Collect comes one second after the bet, while the card is still pending, and
    // changes nothing: the round count and the risk state stay.
    EXPECT_EQ(r.dumps[1]["riskTimes"], 1) << "collect waits for the card";
    EXPECT_TRUE(r.dumps[1]["inRisk"].get<bool>());
    const double win = r.dumps[1]["lastWin"].get<double>();
    // (17 + 21) x 50,000 = 1,900,000, which enters the pot at the bet.
    EXPECT_EQ(win, (17 + 21) * 50'000) << "the middle line and the V from the top";
    EXPECT_EQ(r.dumps[1]["pot"], win) << "the first bet puts the win in the pot";
    // A second later the right guess has settled and the pot stands at 3,800,000; only then does
    // the second Collect end the risk game and reset the count.
    EXPECT_EQ(r.dumps[2]["pot"], 2 * win);
    EXPECT_EQ(r.dumps[2]["riskTimes"], 1);
    EXPECT_TRUE(r.dumps[2]["inRisk"].get<bool>());
    EXPECT_EQ(r.dumps[3]["riskTimes"], 0);
    EXPECT_FALSE(r.dumps[3]["inRisk"].get<bool>());

    // Starting the scene does not open the bonus screen, so no picks have been dealt yet.
    EXPECT_EQ(r.dumps[4]["chests"]["count"], 0) << "prepared when the screen opens";
    EXPECT_EQ(r.dumps[4]["chests"]["totalBonus"], 0);
    EXPECT_EQ(r.dumps[4]["wheelRewards"].size(), 0u);
}

}  // namespace
}  // namespace slots::testing
