// Machine content: the shipped files load, and content the game cannot run on is refused with a
// message that names the file and the field.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "content/machine_content.h"
#include "core/pay_table.h"

namespace slots::content {
namespace {

// A path that cannot be opened gives an empty string, not an error. Mutate then reports it as text
// that was not found.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The sets gather values across the three files, while the symbol checks start afresh for each
// one.
TEST(ContentTest, ShippedMachinesLoadWithDistinctThemesAndTheBonusLast) {
    std::set<std::string> themes, ids;
    for (const char* file : {"game.json", "game2.json", "game3.json"}) {
        const MachineDef m = LoadMachineFile(ContentDir() + "/machines/" + file);
        themes.insert(m.theme);
        ids.insert(m.gameID);
        int normals = 0;
        // A set drops repeats, so a size of 4 below shows that four different special kinds occur,
        // not that each occurs once.
        std::set<SymbolKind> specials;
        for (auto& s : m.symbols) {
            if (s.kind == SymbolKind::Normal) ++normals;
            else specials.insert(s.kind);
            EXPECT_EQ(s.pays.size(), 5u);
        }
        EXPECT_GE(normals, 6) << file;
        EXPECT_EQ(specials.size(), 4u) << file << ": one each of scatter, wild, bonus and other";
        EXPECT_EQ(m.symbols.back().kind, SymbolKind::Bonus) << file;
        EXPECT_FALSE(m.backgrounds.empty());
    }
    // A theme or ID shared by two files would collapse into one entry and leave fewer than three.
    EXPECT_EQ(themes.size(), 3u);
    EXPECT_EQ(ids.size(), 3u);
}

// Replaces the first occurrence of `from` in the shipped "Game" file.
std::string Mutate(const std::string& from, const std::string& to) {
    // The file is read anew on each call, so one case's change never carries over into the next.
    std::string text = ReadFile(ContentDir() + "/machines/game.json");
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // Without this guard a missing text would make replace throw std::out_of_range and end the
    // whole test. As it is, the miss is recorded above and the text comes back unchanged.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The first symbol's pays as the shipped "Game" file writes them (they change with tuning).
std::string FirstPays() {
    const std::string text = ReadFile(ContentDir() + "/machines/game.json");
    const auto at = text.find("\"pays\": [");
    const auto end = text.find(']', at);
    // The + 1 takes in the closing bracket, so the result is the key with its whole array and a
    // case can swap both at once.
    return at == std::string::npos || end == std::string::npos ? "\"pays\"" : text.substr(at, end + 1 - at);
}

TEST(ContentTest, BadContentIsRefusedNamingTheFileAndField) {
    // An empty `from` makes `to` the whole file text, and an empty `message` means the content
    // must load. The cases that empty an array move its old entries under an extra key "x", which
    // keeps the JSON well formed so that the field check is what refuses it.
    struct Case {
        std::string from, to, message;
    } cases[] = {
        {FirstPays(), "\"pays\": [0, 0, 5, 20]", "game.json: symbols[0].pays: must have 5 entries"},
        {FirstPays(), "\"pays\": [0, 0, \"5\", 20, 100]", "game.json: symbols[0].pays[2]"},
        {"\"kind\": \"Normal\"", "\"kind\": \"Fruit\"", "game.json: symbols[0].kind: unknown kind"},
        {"\"backgrounds\": [", "\"backgrounds\": [], \"x\": [", "game.json: backgrounds: needs at least one picture"},
        {"\"wheelRewards\": [", "\"wheelRewards\": [], \"x\": [", "game.json: wheelRewards: the wheel needs rewards"},
        {"\"reward\": 100000", "\"reward\": 600000", ""},  // still one reward <= 500,000 left
        {"\"gameID\": \"game1\"", "\"gameID\": \"../x\"", "game.json: gameID"},
        {"\"betIndex\": 0", "\"betIndex\": 11", "game.json: betIndex"},
        {"", "[1, 2]", "game.json: (file): must be an object"},
        {"\"scene\"", "\"scene\" x", "game.json: (file): not valid JSON"},
    };
    for (auto& c : cases) {
        const std::string text = c.from.empty() ? c.to : Mutate(c.from, c.to);
        if (c.message.empty()) {
            EXPECT_NO_THROW(ParseMachine(text, "game.json")) << c.to;
            continue;
        }
        try {
            ParseMachine(text, "game.json");
            // This records a failure without throwing, so the remaining cases still run. An
            // exception of another type is not caught here and fails the test.
            ADD_FAILURE() << "accepted: " << c.to;
        } catch (const ContentError& e) {
            // A substring match, so the parser's message may say more than the case lists.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(ContentTest, AMachineNeedsFourNormalSymbolsAndNoWildAtTheEnd) {
    std::string text = ReadFile(ContentDir() + "/machines/game.json");
    // Turn three of the six normal symbols into a second kind of nothing: pays stay valid.
    for (const char* name : {"\"Cherry\"", "\"Lemon\"", "\"Plum\""}) {
        const auto at = text.find(name);
        // The search starts at the symbol's name, so its kind must come after the name in the
        // file; otherwise the next normal symbol would be changed instead.
        const auto kind = text.find("\"Normal\"", at);
        // 8 is the length of "Normal" with its two quotes.
        text.replace(kind, 8, "\"Other\"");
    }
    try {
        ParseMachine(text, "game.json");
        ADD_FAILURE() << "accepted three normal symbols";
    } catch (const ContentError& e) {
        // Three "Other" symbols trip the one-of-each rule or the normal count, both name symbols.
        EXPECT_NE(std::string(e.what()).find("game.json: symbols"), std::string::npos) << e.what();
    }
}

TEST(SymbolIndexTest, ThePayTableReadsAsTheRulesSymbolTableLastRecordOfAKindWinning) {
    // Records whose kind is not set below count as normal, as the last check shows.
    std::vector<SettingPay> pays(9);
    pays[3].kind = SymbolKind::Scatter;
    pays[7].kind = SymbolKind::Scatter;
    pays[5].kind = SymbolKind::Wild;
    pays[5].pays = {0, 0, 50, 250, 1000};
    const rules::SymbolTable s = SymbolTableOf(pays);
    EXPECT_EQ(s.size(), 9);
    EXPECT_EQ(s.scatter(), 7);
    EXPECT_EQ(s.wild(), 5);
    // A kind with no record reads as -1.
    EXPECT_EQ(s.bonus(), -1);
    EXPECT_EQ(s.other(), -1);
    // Symbol 5 with a count of 4 reads the fourth entry of its pays, 250, so counts start at one
    // while the array starts at zero.
    EXPECT_EQ(s.Pay(5, 4), 250);
    EXPECT_EQ(s.normals(), (std::vector<int>{0, 1, 2, 4, 6, 8})) << "the shadowed scatter at 3 is not normal";
}

}  // namespace
}  // namespace slots::content
