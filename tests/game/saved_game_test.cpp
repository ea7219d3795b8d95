// The saved game through the QA driver: with a data directory the game keeps its files there
// and a restart (a kill right after the last write, then a launch) goes on from them; damaged,
// truncated and older files are read back as far as they can be, and the player is told.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "app/qa/qa_runner.h"
#include "platform/settings.h"

namespace slots::qa {
namespace {

namespace fs = std::filesystem;

struct Result {
    int status;
    std::vector<nlohmann::json> dumps;
    std::string err;
};

Result Play(const std::string& script, const std::string& dataDir) {
    std::ostringstream out, err;
    std::istringstream in(script);
    int status = 0;
    {
        Runner runner(out, err, dataDir);
        status = runner.Run(in);
    }
    Result r{status, {}, err.str()};
    std::istringstream lines(out.str());
    for (std::string l; std::getline(lines, l);) r.dumps.push_back(nlohmann::json::parse(l));
    return r;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text of the notice of a restored game, or "" when the scene shows none.
std::string RestoreMessage(const nlohmann::json& texts) {
    for (const auto& t : texts)
        if (t["path"].get<std::string>().ends_with("RestorePanel/RestoreMessage")) return t["text"];
    return "";
}

class SavedGame : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "saved-game-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path Settings() const { return dir_ / "settings.txt"; }
    fs::path dir_;
};

// A losing grid and a line win (symbol 0 across the top row), forced in turn.
const char* kLose = "force-result 0 1 2 3 4 1 2 3 4 0 2 3 4 0 1\n";
const char* kWin = "force-result 0 1 2 0 1 2 0 1 2 0 1 2 0 1 2\n";

TEST_F(SavedGame, WithADataDirectoryTheGameGoesOnWhereTheLastRunLeftIt) {
    const Result first = Play(std::string("start Game\n") + kWin + "click butSpin\nadvance 10\ndump machine\n", dir_);
    ASSERT_EQ(first.status, 0) << first.err;
    const double money = first.dumps[0]["money"];
    EXPECT_NE(money, 6'000'000.0) << "the spin changed nothing: the test proves little";
    EXPECT_TRUE(fs::exists(Settings()));
    const Result second = Play("start Game\ndump machine\ndump texts\n", dir_);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.dumps[0]["money"], money);
    EXPECT_EQ(second.dumps[0]["totalSpin"], first.dumps[0]["totalSpin"]);
    EXPECT_EQ(RestoreMessage(second.dumps[1]), "");
    // Without a data directory nothing is kept.
    const Result memory = Play(std::string("start Game\n") + kWin + "click butSpin\nadvance 10\n", "");
    ASSERT_EQ(memory.status, 0) << memory.err;
    EXPECT_EQ(Play("start Game\ndump machine\n", "").dumps[0]["money"], 6'000'000.0);
}

TEST_F(SavedGame, RestartNeedsADataDirectory) {
    const Result r = Play("start Game\nrestart\ndump scene\n", "");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 2: restart needs a data directory (slots-qa --data-dir DIR)"), std::string::npos) << r.err;
    EXPECT_TRUE(r.dumps.empty());
}

TEST_F(SavedGame, RestartLaunchesTheLobbyOnWhatWasLastWritten) {
    const Result r = Play(std::string("start Game\n") + kLose +
                              "click butSpin\nadvance 10\ndump machine\n"
                              "setting mm 1   # changed in memory, never written: the kill loses it\n"
                              "restart\ndump scene\nstart Game\ndump machine\n",
                          dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.dumps[1]["scene"], "Lobby");
    EXPECT_EQ(r.dumps[2]["money"], r.dumps[0]["money"]);
    EXPECT_EQ(r.dumps[2]["totalSpin"], r.dumps[0]["totalSpin"]);
}

// The ways the settings file goes bad between two runs.
struct Damage {
    const char* what;
    void (*apply)(const fs::path& p);
};
const Damage kDamages[] = {
    {"truncated", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
    {"wrong checksum",
     [](const fs::path& p) {
         std::string text = ReadAll(p);
         text[text.size() - 2] = text[text.size() - 2] == '0' ? '1' : '0';
         std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
     }},
    {"random bytes",
     [](const fs::path& p) {
         std::mt19937 rng(5);
         std::string junk(500, '\0');
         for (char& c : junk) c = static_cast<char>(rng());
         std::ofstream(p, std::ios::binary | std::ios::trunc) << junk;
     }},
    {"a directory in its place",
     [](const fs::path& p) {
         fs::remove(p);
         fs::create_directories(p / "x");
     }},
};

TEST_F(SavedGame, ADamagedFileFallsBackToItsLastGoodCopyAndThePlayerIsTold) {
    for (const auto& damage : kDamages) {
        SCOPED_TRACE(damage.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const Result played =
            Play(std::string("start Game\n") + kWin + "click butSpin\nadvance 10\n" + kLose + "click butSpin\nadvance 10\n", dir_);
        ASSERT_EQ(played.status, 0) << played.err;
        const auto copy = platform::FileSettingsStore::Parse(ReadAll(dir_ / "settings.txt.last"));
        ASSERT_TRUE(copy.has_value());
        const std::string copyMoney = std::get<std::string>(copy->values.at("mm"));
        damage.apply(Settings());

        const Result r = Play("start Game\ndump machine\ndump texts\nclick butCloseRestore\ndump texts\n", dir_);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.dumps[0]["money"], std::stod(copyMoney));
        EXPECT_TRUE(RestoreMessage(r.dumps[1]).starts_with("Your saved game could not be read. It was restored to the state of "))
            << RestoreMessage(r.dumps[1]);
        EXPECT_EQ(RestoreMessage(r.dumps[2]), "") << "the notice closes";
        EXPECT_TRUE(fs::exists(dir_ / "settings.txt.damaged")) << "the damaged file is kept aside";
        // Told once: the next launch reads its own file again.
        const Result next = Play("start Game\ndump texts\ndump machine\n", dir_);
        EXPECT_EQ(RestoreMessage(next.dumps[0]), "");
        EXPECT_EQ(next.dumps[1]["money"], std::stod(copyMoney));
    }
}

TEST_F(SavedGame, ADamagedFileWithNoCopyStartsANewGameAndSaysSo) {
    std::ofstream(Settings(), std::ios::binary) << "slots-settings 2\nsaved 1\ns mm 5";
    const Result r = Play("start Lobby\ndump texts\nstart Game\ndump machine\n", dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(RestoreMessage(r.dumps[0]),
              "Your saved game could not be read and no earlier copy was found: a new game begins.");
    EXPECT_EQ(r.dumps[1]["money"], 6'000'000.0);
}

TEST_F(SavedGame, AnOlderFileIsReadAndWrittenAgainInTheCurrentVersion) {
    std::ofstream(Settings(), std::ios::binary) << "slots-settings 1\n"
                                                   "s mm 6450000\n"
                                                   "i totalSpin 1\n"
                                                   "end 2 983b8a807f8aea7f\n";
    ASSERT_TRUE(platform::FileSettingsStore::Parse(ReadAll(Settings())).has_value()) << "the fixture's checksum";
    const Result r = Play(std::string("start Game\ndump machine\ndump texts\n") + kLose + "click butSpin\nadvance 10\n", dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.dumps[0]["money"], 6'450'000.0);
    EXPECT_EQ(r.dumps[0]["totalSpin"], 1);
    EXPECT_EQ(RestoreMessage(r.dumps[1]), "");
    const auto now = platform::FileSettingsStore::Parse(ReadAll(Settings()));
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(now->version, platform::FileSettingsStore::kVersion);
    EXPECT_EQ(now->values.at("totalSpin"), platform::SettingsStore::Value(std::int64_t{2}));
}

// Three scatters (symbol 6) and no line: ten free spins.
const char* kScatters = "force-result 6 0 1 2 6 3 4 5 6 0 1 2 3 4 5\n";
// A clover (symbol 8, the other symbol): the booster.
const char* kClover = "force-result 0 1 2 3 8 4 5 0 1 2 3 4 5 0 1\n";

// A spin killed before its settlement is played again on what it had been given and settled
// once: in the middle of its roll (the stopped reels keep their columns) and between the last
// reel's stop and the settlement (the whole grid as shown).
TEST_F(SavedGame, ASpinKilledBeforeItsSettlementIsSettledOnceAfterTheRestart) {
    struct Case {
        const char* when;
        double advance;
        bool wholeGrid;
    };
    for (const Case c : {Case{"mid-roll", 0.6, false}, Case{"stopped, not settled", 2.0, true}}) {
        SCOPED_TRACE(c.when);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const Result r = Play(std::string("start Game\n") + kWin + "click butSpin\nadvance " + std::to_string(c.advance) +
                                  "\ndump machine\nrestart\nstart Game\nadvance 6\ndump machine\n",
                              dir_);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto& before = r.dumps[0];
        const auto& after = r.dumps[1];
        ASSERT_EQ(before["money"], 6'000'000.0) << "killed before the settlement";
        ASSERT_FALSE(before["isInput"].get<bool>());
        EXPECT_EQ(after["ledger"]["stake"], -450'000.0) << after.dump();
        EXPECT_EQ(after["totalSpin"], 1) << "the spin counted once";
        EXPECT_TRUE(after["isInput"].get<bool>());
        const double win = after["ledger"].contains("line win") ? after["ledger"]["line win"].get<double>() : 0;
        EXPECT_EQ(after["money"], 6'000'000.0 - 450'000 + win);
        // The first reel stops at 0.4 s: its column is kept in either case.
        EXPECT_EQ(after["grid"][0], before["grid"][0]);
        if (c.wholeGrid) {
            EXPECT_EQ(after["grid"], before["grid"]);
            EXPECT_EQ(win, 8'750'000.0) << "the line win the grid had shown";
        }
    }
}

TEST_F(SavedGame, ARestartMidSeriesGoesOnWithTheSameCountBoostSymbolAndTotal) {
    // The award, then a first free spin that wins (symbol 0 along the top row); killed while
    // the second free spin rolls.
    const Result r = Play(std::string("seed 3\nstart Game\n") + kScatters + "click butSpin\nadvance 5\n" + kWin +
                              "advance 12\n" + kLose + "advance 6\ndump machine\n"
                              "restart\nstart Game\nadvance 0.1\ndump machine\nadvance 12\ndump machine\n",
                          dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto& killed = r.dumps[0];
    const auto& started = r.dumps[1];
    const auto& played = r.dumps[2];
    ASSERT_GT(killed["totalFreeSpins"], 0) << killed.dump();
    ASSERT_GT(killed["seriesWin"], 0.0) << "the series had won: the total proves something";
    ASSERT_FALSE(killed["isInput"].get<bool>()) << "a free spin in flight";
    EXPECT_EQ(started["totalFreeSpins"], killed["totalFreeSpins"]);
    EXPECT_EQ(started["seriesWin"], killed["seriesWin"]);
    EXPECT_EQ(started["indexRandom"], killed["indexRandom"]);
    EXPECT_GE(started["indexRandom"], 0);
    EXPECT_EQ(started["labels"]["freeSpinsLabel"], std::to_string(killed["totalFreeSpins"].get<int>()));
    // The free spin in flight is played again, then the series plays on by itself.
    EXPECT_LT(played["totalFreeSpins"], killed["totalFreeSpins"]);
    EXPECT_EQ(played["ledger"].count("stake"), 0u) << "free spins take no stake";
}

TEST_F(SavedGame, ARestartMidBoosterKeepsItsTimeLeft) {
    const Result r = Play(std::string("start Game\n") + kClover + "click butSpin\nadvance 30\ndump machine\n" +
                              "restart\nstart Game\nadvance 0.1\ndump machine\nadvance 10\ndump machine\n",
                          dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    const double left = r.dumps[0]["timeCounter"];
    ASSERT_GT(left, 60.0) << "the booster runs";
    ASSERT_LT(left, 118.0);
    // Saved every second it counts: at most a second is given back.
    EXPECT_GE(r.dumps[1]["timeCounter"].get<double>(), left);
    EXPECT_LE(r.dumps[1]["timeCounter"].get<double>(), left + 1);
    EXPECT_NEAR(r.dumps[2]["timeCounter"].get<double>(), r.dumps[1]["timeCounter"].get<double>() - 10, 1.01)
        << "and it counts down again";
}

// Bonus symbols (9) on the top row of reels 2 to 4 and no line: the bonus screen opens.
const char* kBonus = "force-result 0 1 2 9 1 2 9 2 3 9 3 4 0 4 5\n";

// The text shown on the object whose path ends with `tail` ("" when none shows).
std::string TextAt(const nlohmann::json& texts, const std::string& tail) {
    for (const auto& t : texts)
        if (t["path"].get<std::string>().ends_with(tail)) return t["text"];
    return "";
}

double LedgerOf(const nlohmann::json& machine, const char* cause) {
    return machine["ledger"].contains(cause) ? machine["ledger"][cause].get<double>() : 0;
}

TEST_F(SavedGame, ARestartMidWheelTurnTurnsTheWheelAgainOntoThePrizeItHadDecided) {
    // The wheel opens; killed while it turns, before its prize is credited. The next start opens the wheel again and
    // turns it by itself onto the same prize, which its stop credits once.
    const Result r = Play(std::string("start Game\n") + kBonus + "click butSpin\nadvance 8\n"
                          "click spinBut\nadvance 1\ndump machine\ndump settings\nrestart\nstart Game\nadvance 0.1\n"
                          "dump machine\nadvance 10\ndump machine\nrestart\nstart Game\nadvance 10\ndump machine\n",
                          dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto& killed = r.dumps[0];
    const auto& started = r.dumps[2];
    const auto& turned = r.dumps[3];
    ASSERT_EQ(killed["ledger"].count("wheel"), 0u) << "killed before the wheel stopped";
    const double decided = r.dumps[1]["game1.wheelPrize"];
    bool listed = false;
    for (const auto& w : killed["wheelRewards"]) listed |= w["Reward"].get<double>() == decided;
    ASSERT_TRUE(listed) << decided;
    EXPECT_EQ(started["money"], killed["money"]) << "nothing is credited before the wheel stops again";
    EXPECT_EQ(LedgerOf(turned, "wheel"), decided) << turned.dump();
    EXPECT_EQ(turned["lastWin"].get<double>(), decided);
    EXPECT_EQ(turned["money"].get<double>(), killed["money"].get<double>() + decided);
    EXPECT_TRUE(turned["isInput"].get<bool>());
    // Credited once: a second start finds nothing more to pay.
    EXPECT_EQ(r.dumps[4]["money"], turned["money"]);
    EXPECT_EQ(LedgerOf(r.dumps[4], "wheel"), 0.0);
}

TEST_F(SavedGame, ARestartMidChestGameShowsTheChestsOpenedAndTheRestStayPickable) {
    // Two chests opened with prizes, then the kill; after the restart a third holds a prize
    // and a fourth is empty, which ends the game.
    const Result r = Play(std::string("start Game2\n") + kBonus +
                              "click butSpin\nadvance 8\n"
                              "random 0.5 0.5\nclick Chest2\nrandom 0.5 1\nclick Chest5\n"
                              "dump machine\ndump texts\nrestart\nstart Game2\nadvance 3\ndump machine\ndump texts\n"
                              "random 0.5 0\nclick Chest1\nrandom 0.1\nclick Chest3\nadvance 4\ndump machine\n"
                              "restart\nstart Game2\nadvance 3\ndump machine\ndump texts\n",
                          dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto& killed = r.dumps[0];
    const auto& resumed = r.dumps[2];
    const auto& ended = r.dumps[4];
    const auto& after = r.dumps[5];
    ASSERT_EQ(killed["chests"]["count"], 4) << killed.dump();
    const double found = killed["chests"]["totalBonus"];
    ASSERT_GT(found, 0.0);
    ASSERT_EQ(LedgerOf(killed, "chest"), found);
    // The chests opened come back with their prizes and the running total; nothing is credited again.
    EXPECT_EQ(resumed["chests"]["count"], 4) << resumed.dump();
    EXPECT_EQ(resumed["chests"]["totalBonus"], found);
    EXPECT_EQ(resumed["money"], killed["money"]);
    EXPECT_EQ(LedgerOf(resumed, "chest"), 0.0) << "nothing credited twice";
    for (const char* chest : {"Chest2/Open/Prize", "Chest5/Open/Prize"}) {
        EXPECT_NE(TextAt(r.dumps[1], chest), "") << chest;
        EXPECT_EQ(TextAt(r.dumps[3], chest), TextAt(r.dumps[1], chest)) << chest;
    }
    EXPECT_EQ(TextAt(r.dumps[3], "Chest1/Open/Prize"), "") << "the rest stay closed";
    // The rest stay pickable: the third prize is credited, the empty chest ends the game with
    // the whole total shown, and the machine plays on.
    const double third = LedgerOf(ended, "chest");
    EXPECT_GT(third, 0.0) << ended.dump();
    EXPECT_EQ(ended["money"].get<double>(), killed["money"].get<double>() + third);
    EXPECT_EQ(ended["lastWin"].get<double>(), found + third);
    EXPECT_TRUE(ended["isInput"].get<bool>());
    // Over: the next start opens no chest game.
    EXPECT_EQ(after["money"], ended["money"]);
    EXPECT_EQ(after["chests"]["count"], 0) << after.dump();
    EXPECT_EQ(TextAt(r.dumps[6], "Chest2/Open/Prize"), "");
}

TEST_F(SavedGame, ARestartMidRiskGameKeepsTheStakeThePotAndADecidedCard) {
    // A plain win (two lines of cherries) put at stake; one right black guess doubles the pot;
    // the second card is decided and the kill comes before it is turned. Card 1 in name order
    // is a black two, card 13 a red ten.
    struct Case {
        const char* what;
        int card;
        double potAfter;  // in wins
        double balanceAfter;  // in wins, against the balance with the win
    };
    for (const Case c : {Case{"the decided card wins", 1, 4, 3}, Case{"the decided card loses", 13, 0, -1}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const Result r = Play("start Game\nforce-result 0 0 4 1 0 5 2 4 0 3 5 1 4 0 2\nclick butSpin\nadvance 2.7\n"
                              "click butRisk\ndump machine\nrandom-int 1\nclick BetBlack\nadvance 2\n"
                              "random-int " + std::to_string(c.card) + "\nclick BetBlack\nadvance 0.5\ndump machine\n"
                              "restart\nstart Game\nadvance 0.6\ndump machine\nadvance 2.5\ndump machine\n"
                              "restart\nstart Game\nadvance 1\ndump machine\nclick Collect\nadvance 1\ndump machine\n",
                              dir_);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto& opened = r.dumps[0];
        const auto& dealing = r.dumps[1];
        const auto& resumed = r.dumps[2];
        const auto& judged = r.dumps[3];
        const auto& again = r.dumps[4];
        const auto& closed = r.dumps[5];
        ASSERT_TRUE(opened["inRisk"].get<bool>()) << opened.dump();
        const double win = opened["lastWin"];
        const double balance = opened["money"];
        ASSERT_GT(win, 0.0);
        ASSERT_EQ(dealing["riskTimes"], 2);
        ASSERT_EQ(dealing["pot"].get<double>(), 2 * win) << "the first guess was right";
        ASSERT_EQ(dealing["money"].get<double>(), balance) << "nothing moves until the gamble closes";
        // The restart between the card's decision and its turn: the same stake and pot, and the
        // same card dealt again with the same result.
        EXPECT_TRUE(resumed["inRisk"].get<bool>()) << resumed.dump();
        EXPECT_EQ(resumed["lastWin"].get<double>(), win);
        EXPECT_EQ(resumed["pot"].get<double>(), 2 * win);
        EXPECT_EQ(resumed["riskTimes"], 2);
        EXPECT_EQ(resumed["money"].get<double>(), balance);
        EXPECT_EQ(judged["pot"].get<double>(), c.potAfter * win);
        EXPECT_EQ(judged["money"].get<double>(), balance + (c.potAfter == 0 ? -win : 0.0));
        EXPECT_EQ(judged["inRisk"].get<bool>(), c.potAfter > 0);
        EXPECT_EQ(LedgerOf(judged, "risk"), c.potAfter == 0 ? -win : 0.0) << "a loss takes the win back as it closes";
        // A restart between guesses keeps the pot; collect pays it once.
        if (c.potAfter > 0) {
            EXPECT_TRUE(again["inRisk"].get<bool>());
            EXPECT_EQ(again["pot"].get<double>(), c.potAfter * win);
            EXPECT_EQ(again["money"].get<double>(), balance);
            EXPECT_EQ(LedgerOf(closed, "risk"), (c.potAfter - 1) * win);
            EXPECT_EQ(closed["lastWin"].get<double>(), c.potAfter * win);
        } else {
            EXPECT_FALSE(again["inRisk"].get<bool>()) << "a lost gamble is over";
            EXPECT_EQ(LedgerOf(closed, "risk"), 0.0);
        }
        EXPECT_EQ(closed["money"].get<double>(), balance + c.balanceAfter * win);
        EXPECT_FALSE(closed["inRisk"].get<bool>());
        EXPECT_TRUE(closed["isInput"].get<bool>());
    }
    // A balance changed since below the win at stake could not give it back: no gamble then.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const Result low = Play("start Game\nforce-result 0 0 4 1 0 5 2 4 0 3 5 1 4 0 2\nclick butSpin\nadvance 2.7\n"
                            "click butRisk\nrestart\nsetting mm 1000\nstart Game\nadvance 1\ndump machine\n",
                            dir_);
    ASSERT_EQ(low.status, 0) << low.err;
    EXPECT_FALSE(low.dumps[0]["inRisk"].get<bool>());
    EXPECT_EQ(low.dumps[0]["money"], 1000);
}

TEST_F(SavedGame, ABonusWonJustBeforeItsScreenOpensOpensAtTheNextStart) {
    // Killed a moment after the settlement that won it, before the screen opened: the next
    // start opens it, and its game pays once.
    struct Case {
        const char* machine;
        const char* play;   // plays the bonus game once its screen is open
        const char* cause;  // what it pays
    };
    for (const Case c : {Case{"Game", "click spinBut\nadvance 8\n", "wheel"},
                         Case{"Game2", "random 0.5 0.5\nclick Chest4\nrandom 0.1\nclick Chest6\nadvance 4\n", "chest"}}) {
        SCOPED_TRACE(c.machine);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string start = std::string("start ") + c.machine + "\n";
        const Result r = Play(start + kBonus + "click butSpin\nadvance 3.2\ndump machine\ndump triggers\nrestart\n" + start +
                                  "advance 3\ndump triggers\n" + c.play + "dump machine\nrestart\n" + start +
                                  "advance 3\ndump machine\ndump triggers\n",
                              dir_);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto& killed = r.dumps[0];
        const auto opens = [](const nlohmann::json& triggers) {
            int n = 0;
            for (const auto& t : triggers) n += t["object"].get<std::string>().ends_with("BonusScreen") && t["trigger"] == "Show";
            return n;
        };
        ASSERT_TRUE(killed["ledger"].contains("stake")) << "settled before the kill: " << killed.dump();
        ASSERT_EQ(opens(r.dumps[1]), 0) << "killed before the screen opened";
        EXPECT_EQ(opens(r.dumps[2]), 1) << "the screen opens at the next start";
        const auto& played = r.dumps[3];
        EXPECT_GT(LedgerOf(played, c.cause), 0.0) << played.dump();
        EXPECT_EQ(played["money"].get<double>(), killed["money"].get<double>() + LedgerOf(played, c.cause));
        EXPECT_TRUE(played["isInput"].get<bool>());
        // Played: the next start opens nothing.
        EXPECT_EQ(opens(r.dumps[5]), 0);
        EXPECT_EQ(r.dumps[4]["money"], played["money"]);
    }
}

TEST_F(SavedGame, ASavedFeatureGameThatDoesNotReadOpensNothingItCannotPlay) {
    // Saved feature games as no game wrote them: each start plays on, credits nothing, and
    // brings back only what reads.
    struct Case {
        const char* settings;
        const char* machine;
        bool inRisk;
        int chestsLeft;  // the chest game's picks left (0: none opened)
    };
    const Case cases[] = {
        {"setting-int game2.bonus 1\nsetting game2.chestPicks 9:9:9,x\n", "Game2", false, 6},
        {"setting-int game2.bonus 1\nsetting game2.chestPicks 1:5000,1:5000\n", "Game2", false, 6},
        {"setting-int game2.bonus 0\nsetting game2.chestPicks 1:5000\n", "Game2", false, 0},
        {"setting game1.risk 1e400 x 3\n", "Game", false, 0},
        {"setting game1.risk -5 10 1\n", "Game", false, 0},
        {"setting game1.risk 1000 2000 1 red 500\n", "Game", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        const Result r = Play(std::string(c.settings) + "start " + c.machine + "\nadvance 4\ndump machine\n", "");
        ASSERT_EQ(r.status, 0) << r.err;
        const auto& m = r.dumps[0];
        EXPECT_EQ(m["money"], 6'000'000);
        EXPECT_EQ(m["inRisk"].get<bool>(), c.inRisk);
        if (m.contains("chests")) {
            EXPECT_EQ(m["chests"]["count"], c.chestsLeft);
        }
        if (c.inRisk) {
            EXPECT_EQ(m["pot"], 2000) << "the gamble reads; its card does not, and is not dealt";
        }
    }
}

}  // namespace
}  // namespace slots::qa
