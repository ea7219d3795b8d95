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

TEST_F(SavedGame, ARestartMidWheelTurnCreditsThePrizeItHadDecided) {
    // Bonus symbols (9) on the top row of reels 2 to 4 and no line: the wheel opens; killed
    // while it turns, before its prize is credited.
    const Result r = Play("start Game\nforce-result 0 1 2 9 1 2 9 2 3 9 3 4 0 4 5\nclick butSpin\nadvance 8\n"
                          "click spinBut\nadvance 1\ndump machine\nrestart\nstart Game\nadvance 0.1\ndump machine\n",
                          dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto& killed = r.dumps[0];
    const auto& started = r.dumps[1];
    ASSERT_EQ(killed["ledger"].count("wheel"), 0u) << "killed before the wheel stopped";
    ASSERT_TRUE(started["ledger"].contains("wheel")) << started.dump();
    const double prize = started["ledger"]["wheel"];
    bool listed = false;
    for (const auto& w : killed["wheelRewards"]) listed |= w["Reward"].get<double>() == prize;
    EXPECT_TRUE(listed) << prize;
    EXPECT_EQ(started["money"].get<double>(), killed["money"].get<double>() + prize);
    // Credited once: a second start finds nothing more to pay.
    const Result again = Play("start Game\nadvance 0.1\ndump machine\n", dir_);
    EXPECT_EQ(again.dumps[0]["money"], started["money"]);
    EXPECT_EQ(again.dumps[0]["ledger"].count("wheel"), 0u);
}

}  // namespace
}  // namespace slots::qa
