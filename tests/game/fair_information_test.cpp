// The pay table's fair information: the largest win is the best grid there is (the search
// meets its bound), a forced grid of it pays exactly that, and the page shows the content's
// measured figures beside it.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/qa/qa_runner.h"
#include "content/machine_content.h"
#include "content/scene_parts.h"
#include "rules/max_win.h"
#include "core/pay_table.h"

namespace slots {
namespace {

using nlohmann::json;

// Runs a QA script in its own runner and parses each output line as one JSON document, so dumps
// come back in the order the script asked for them. A nonzero status only adds a failure and does
// not stop, so the vector can be shorter than expected; callers assert its size before indexing.
std::vector<json> Dumps(const std::string& script, std::string* err = nullptr) {
    std::ostringstream out, errors;
    std::istringstream in(script);
    qa::Runner runner(out, errors);
    const int status = runner.Run(in);
    EXPECT_EQ(status, 0) << errors.str();
    if (err) *err = errors.str();
    std::vector<json> dumps;
    std::istringstream lines(out.str());
    for (std::string l; std::getline(lines, l);) dumps.push_back(json::parse(l));
    return dumps;
}

// Rebuilds the pay settings from a symbols dump, keeping the dump's order, because the grids found
// from them name symbols by number.
std::vector<SettingPay> PaysOf(const json& symbols) {
    std::vector<SettingPay> pays;
    for (const json& s : symbols) {
        SettingPay p;
        p.name = s["name"];
        // There is no parsing from text to kind: the dumped text is compared with ToString of each
        // kind. A text that matches none leaves the default kind and raises no failure, so a new
        // kind must be added to this list.
        for (SymbolKind k : {SymbolKind::Normal, SymbolKind::Scatter, SymbolKind::Wild, SymbolKind::Bonus, SymbolKind::Other})
            if (s["tyleStyle"] == ToString(k)) p.kind = k;
        p.pays = s["tylePay"].get<std::vector<int>>();
        pays.push_back(p);
    }
    return pays;
}

// Finds a text by the end of its object path. The first match wins, so the ending must be long
// enough to be unique; without a match the returned string names the ending, which makes the
// failed comparison readable.
std::string TextAt(const json& texts, const std::string& pathEnd) {
    for (const json& t : texts) {
        const std::string path = t["path"];
        // The length test has to come first: the subtraction is unsigned and would wrap for a path
        // shorter than the ending, and compare throws for a start beyond the string.
        if (path.size() >= pathEnd.size() && path.compare(path.size() - pathEnd.size(), pathEnd.size(), pathEnd) == 0)
            return t["text"];
    }
    return "(none at " + pathEnd + ")";
}

class FairInformationTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FairInformationTest, TheLargestWinIsTheBestGridAndAForcedGridOfItPaysExactlyThat) {
    const std::string scene = GetParam();
    const auto start = Dumps("start " + scene + "\ndump symbols\ndump machine\n");
    ASSERT_EQ(start.size(), 2u);
    // The search runs on the pays dumped by the started scene, not on the machine file, so it
    // judges the numbers the scene plays with.
    const rules::MaxWin best = rules::FindMaxWin(SymbolTableOf(PaysOf(start[0])));
    ASSERT_GT(best.lineBets, 0);
    // The bound is an upper limit on any grid, so a grid that reaches it is proved to be the best.
    EXPECT_EQ(best.lineBets, best.bound) << "no grid can pay more: every line is at its best";

    // The grid that pays it, forced after the result rules, on 9 lines.
    std::string grid;
    // Cells are written reel by reel, each with a space in front, so the list can follow the
    // command word directly.
    for (const auto& reel : best.grid)
        for (int cell : reel) grid += " " + std::to_string(cell);
    // The scene is started afresh, so the history holds just this one round; three seconds let it
    // settle before the dump.
    const auto played = Dumps("start " + scene + "\nforce-result" + grid + "\nclick butSpin\nadvance 3\ndump history\n");
    ASSERT_EQ(played.size(), 1u);
    ASSERT_EQ(played[0].size(), 1u);
    const json& round = played[0][0];
    const double totalBet = round["totalBet"];
    EXPECT_EQ(round["lines"], 9);
    EXPECT_EQ(round["wins"]["lines"].get<double>() + round["wins"]["twoScatter"].get<double>(),
              best.totalBets * totalBet);
}

TEST_P(FairInformationTest, ThePageShowsTheMeasuredFiguresAndTheLargestWin) {
    const std::string scene = GetParam();
    // Any scene other than the first two falls through to game3, so a further machine in the
    // parameter list needs its own branch here.
    std::string file = scene == "Game" ? "game" : scene == "Game2" ? "game2" : "game3";
    const content::MachineDef def = content::LoadMachineFile(content::ContentDir() + "/machines/" + file + ".json");
    const auto dumps = Dumps("start " + scene + "\nclick butPayTable\nadvance 1\ndump texts\ndump symbols\n");
    ASSERT_EQ(dumps.size(), 2u);
    const json& texts = dumps[0];
    EXPECT_EQ(TextAt(texts, "FairPage/ReturnToPlayer/Caption"), "RETURN TO PLAYER");
    EXPECT_EQ(TextAt(texts, "FairPage/HitFrequency/Caption"), "HIT FREQUENCY");
    EXPECT_EQ(TextAt(texts, "FairPage/MaximumWin/Caption"), "MAXIMUM WIN");
    // The expected text uses the page's formatter on the file's figure, which checks the right
    // value in the right place; the wording itself is pinned by the literals in FairFigures.
    EXPECT_EQ(TextAt(texts, "FairPage/ReturnToPlayer/Value"), content::FairFigureText("RETURN TO PLAYER", def.fair.returnToPlayer));
    EXPECT_EQ(TextAt(texts, "FairPage/HitFrequency/Value"), content::FairFigureText("HIT FREQUENCY", def.fair.hitFrequency));
    EXPECT_EQ(TextAt(texts, "FairPage/MaximumWin/Value"),
              content::FairFigureText("MAXIMUM WIN", rules::FindMaxWin(SymbolTableOf(PaysOf(dumps[1]))).totalBets));
}

INSTANTIATE_TEST_SUITE_P(Machines, FairInformationTest, ::testing::Values("Game", "Game2", "Game3"));

// Percentages keep two decimals even when the second is zero, as in 10.40, while a whole number of
// total bets shows none: 182 stays 182, and 1640 / 9 = 182.222... becomes 182.22.
TEST(FairFigures, ReadAsPercentagesAndTotalBets) {
    EXPECT_EQ(content::FairFigureText("RETURN TO PLAYER", 94.12), "94.12 %");
    EXPECT_EQ(content::FairFigureText("HIT FREQUENCY", 10.4), "10.40 %");
    EXPECT_EQ(content::FairFigureText("MAXIMUM WIN", 182), "182 x TOTAL BET");
    EXPECT_EQ(content::FairFigureText("MAXIMUM WIN", 1640.0 / 9), "182.22 x TOTAL BET");
}

TEST(FairContent, AMachineFileWithoutSoundMeasuredFiguresIsRefusedNamingTheField) {
    std::ifstream in(content::ContentDir() + "/machines/game.json");
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    // The unchanged text must parse first; otherwise the refusals below could come from something
    // other than the edit.
    const content::MachineDef def = content::ParseMachine(text, "game.json");
    EXPECT_GT(def.fair.returnToPlayer, 0);
    EXPECT_EQ(def.fair.measuredSeed, 1);
    // Each edit spoils one field by text alone. A minus sign makes the figure negative, and digits
    // put in front enlarge it: a frequency of 10.4 would turn into 10010.4, far above 100 percent.
    // Renaming the key makes the whole block missing.
    const struct {
        std::string from, to, field;
    } cases[] = {
        {"\"fairInformation\"", "\"unfairInformation\"", "fairInformation"},
        {"\"returnToPlayer\": ", "\"returnToPlayer\": -", "fairInformation.returnToPlayer"},
        {"\"hitFrequency\": ", "\"hitFrequency\": 100", "fairInformation.hitFrequency"},
        {"\"measuredSpins\": 10000000", "\"measuredSpins\": 0", "fairInformation.measuredSpins"},
    };
    for (const auto& c : cases) {
        std::string changed = text;
        const auto at = changed.find(c.from);
        // A file whose spacing or numbers changed would no longer hold the searched text, and
        // replace would throw on npos; this stops with the text that was not found.
        ASSERT_NE(at, std::string::npos) << c.from;
        changed.replace(at, c.from.size(), c.to);
        try {
            content::ParseMachine(changed, "game.json");
            ADD_FAILURE() << c.to << " was taken";
        } catch (const content::ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace slots
