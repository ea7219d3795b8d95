// The game history through the QA driver: forced rounds (a line win, a free-spin series, a
// chest game, a risk game) are recalled newest first with their grids, lines, wins by source
// and balances; the history lives in its SQLite file through a SIGKILL after a settlement.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <limits>
#include <sstream>

#include "app/qa/qa_runner.h"
#include "core/round_history.h"
#include "core/slot_machine.h"
#include "support.h"

extern char** environ;

namespace slots {
namespace {

using nlohmann::json;

struct Played {
    int status;
    std::vector<json> dumps;
    std::string err;
    std::vector<std::string> raw;  // the dumps as printed
};

Played Play(const std::string& script) {
    std::ostringstream out, err;
    std::istringstream in(script);
    qa::Runner runner(out, err);
    Played r{runner.Run(in), {}, err.str(), {}};
    std::istringstream lines(out.str());
    for (std::string l; std::getline(lines, l);) {
        r.dumps.push_back(json::parse(l));
        r.raw.push_back(l);
    }
    return r;
}

// Two lines of the first symbol (the middle row and the V from the top) on "Game".
constexpr const char* kLineWin = "0 0 4 1 0 5 2 4 0 3 5 1 4 0 2";
// A grid that pays nothing.
constexpr const char* kNothing = "0 2 4 1 3 5 2 4 0 3 5 1 4 0 2";

json Grid(const std::string& symbols) {
    std::istringstream in(symbols);
    json grid = json::array();
    for (int reel = 0; reel < 5; ++reel) {
        json cells = json::array();
        for (int row = 0, s = 0; row < 3 && in >> s; ++row) cells.push_back(s);
        grid.push_back(cells);
    }
    return grid;
}

double Sum(const json& wins) {
    double s = 0;
    for (auto& [source, v] : wins.items()) s += v.get<double>();
    return s;
}

TEST(HistoryTest, RoundsComeNewestFirstWithTheirGridLinesWinsAndBalances) {
    const Played r = Play(std::string("start Game\n") +
                          "force-result " + kNothing + "\nclick butSpin\nadvance 4\n"
                          "force-result " + kLineWin + "\nclick butSpin\nadvance 8\n"
                          "dump machine\ndump history\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const json& machine = r.dumps[0];
    const json& history = r.dumps[1];
    ASSERT_EQ(history.size(), 2u);
    const json& win = history[0];
    const json& loss = history[1];
    const std::vector<std::string> keys = {"time",   "lines",  "lineBet", "totalBet", "grid",
                                           "paylines", "wins", "before",  "after",    "features"};
    // The keys in the order the dump prints them.
    std::vector<std::string> got;
    const auto ordered = nlohmann::ordered_json::parse(r.raw[1]);
    for (auto& [k, v] : ordered[0].items()) got.push_back(k);
    EXPECT_EQ(got, keys);
    EXPECT_EQ(win["grid"], Grid(kLineWin));
    EXPECT_EQ(win["grid"], machine["grid"]) << "as the machine dump gives it";
    EXPECT_EQ(loss["grid"], Grid(kNothing));
    EXPECT_EQ(win["lines"], 9);
    EXPECT_EQ(win["lineBet"], 50'000);
    EXPECT_EQ(win["totalBet"], 450'000);
    // The middle row (line 1) pays two of the first symbol, 17 line bets; the V from the top
    // (line 4) three of it, 21.
    EXPECT_EQ(win["paylines"], json::parse(R"([{"line":1,"symbol":0,"count":2,"win":850000},
                                               {"line":4,"symbol":0,"count":3,"win":1050000}])"));
    const double lines = (17 + 21) * 50'000;
    EXPECT_EQ(win["wins"]["lines"], lines);
    EXPECT_EQ(Sum(win["wins"]), lines) << "no other source paid";
    EXPECT_TRUE(loss["paylines"].empty());
    EXPECT_EQ(Sum(loss["wins"]), 0);
    EXPECT_EQ(loss["before"], 6'000'000);
    EXPECT_EQ(loss["after"], 6'000'000 - 450'000);
    EXPECT_EQ(win["before"], loss["after"]);
    EXPECT_EQ(win["after"], machine["money"]);
    EXPECT_EQ(win["after"].get<double>(), win["before"].get<double>() - 450'000 + lines);
    EXPECT_TRUE(win["features"].empty());
}

TEST(HistoryTest, AFreeSpinSeriesIsGroupedUnderTheSpinThatWonIt) {
    // Scatters on reels 1, 3 and 5 win ten free spins; the first of them is forced to a wild
    // on reel 2 beside the first symbol: all nine lines pay two of it.
    const Played r = Play(
        "seed 3\n"  // a series with a retrigger and no bonus game, which would wait for its picks
        "clock 1800000000\n"
        "start Game2\n"
        "force-result 6 0 1 2 3 4 6 5 0 1 2 3 6 4 5\n"
        "click butSpin\nadvance 4\n"
        "force-result 0 0 0 7 7 7 1 1 1 2 2 2 3 3 3\n"
        "advance 300\n"
        "dump machine\ndump history\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const json& machine = r.dumps[0];
    const json& history = r.dumps[1];
    ASSERT_EQ(machine["totalFreeSpins"], 0) << "the series has ended";
    ASSERT_GE(history.size(), 1u);
    const json& round = history[0];
    EXPECT_EQ(round["features"], json::array({"freeSpins"}));
    EXPECT_EQ(round["grid"], Grid("6 0 1 2 3 4 6 5 0 1 2 3 6 4 5"));
    EXPECT_GE(round["time"].get<long long>(), 1'800'000'000);
    ASSERT_TRUE(round.contains("series"));
    const json& series = round["series"];
    ASSERT_GE(series.size(), 10u);
    EXPECT_EQ(series[0]["grid"], Grid("0 0 0 7 7 7 1 1 1 2 2 2 3 3 3"));
    EXPECT_EQ(series[0]["paylines"].size(), 9u);
    EXPECT_EQ(series[0]["wins"]["lines"], 9 * 18 * 50'000);
    // The series' wins add up to the round's free-spin win; each spin starts where the last
    // ended, takes no stake, and the round ends on the machine's balance.
    double won = 0;
    double balance = round["before"].get<double>() - 450'000 + round["wins"]["lines"].get<double>() +
                     round["wins"]["twoScatter"].get<double>();
    for (const json& spin : series) {
        EXPECT_FALSE(spin.contains("series"));
        EXPECT_EQ(spin["before"], balance);
        EXPECT_EQ(spin["totalBet"], 450'000);
        won += spin["wins"]["lines"].get<double>() + spin["wins"]["twoScatter"].get<double>();
        balance = spin["after"].get<double>();
    }
    EXPECT_EQ(round["wins"]["freeSpins"], won);
    EXPECT_EQ(round["after"], machine["money"]);
    EXPECT_EQ(round["after"].get<double>(), round["before"].get<double>() - 450'000 + Sum(round["wins"]));
}

TEST(HistoryTest, TheChestGameAndTheRiskGameCountAsTheirOwnSources) {
    // "Game2": three chests on the top row of reels 2 to 4 open the chest game; the first pick
    // holds a prize (the middle one, 250,000 at this bet), the second is empty and ends it.
    const Played chests = Play(
        "start Game2\n"
        "force-result 0 2 4 9 3 5 9 4 0 9 5 1 4 0 2\n"
        "click butSpin\nadvance 8\n"
        "random 0.5 0.5\nclick Chest1\n"
        "random 0.1\nclick Chest2\n"
        "advance 5\n"
        "dump machine\ndump history\n");
    ASSERT_EQ(chests.status, 0) << chests.err;
    const json& chestRound = chests.dumps[1][0];
    EXPECT_EQ(chestRound["features"], json::array({"bonus"}));
    EXPECT_EQ(chestRound["wins"]["chest"], 250'000);
    EXPECT_EQ(Sum(chestRound["wins"]), 250'000);
    EXPECT_EQ(chestRound["after"], chests.dumps[0]["money"]);
    EXPECT_EQ(chestRound["after"], 6'000'000 - 450'000 + 250'000);

    // "Game": the line win doubled once on black (card 1 is a black two) and collected.
    const Played risk = Play(std::string("start Game\n") + "force-result " + kLineWin +
                             "\nclick butSpin\nadvance 2.7\n"
                             "click butRisk\nrandom-int 1\nclick BetBlack\nadvance 1\nclick Collect\nadvance 1\n"
                             "click Collect\nadvance 2\n"
                             "dump machine\ndump history\n");
    ASSERT_EQ(risk.status, 0) << risk.err;
    const json& riskRound = risk.dumps[1][0];
    const double win = (17 + 21) * 50'000;
    EXPECT_EQ(riskRound["wins"]["lines"], win);
    EXPECT_EQ(riskRound["wins"]["risk"], win) << "the pot of twice the win, less the win staked";
    EXPECT_EQ(riskRound["after"], risk.dumps[0]["money"]);
    EXPECT_EQ(riskRound["after"], 6'000'000 - 450'000 + 2 * win);
}

// slots-qa reading its script from a pipe, so that a test can kill it between two lines.
class QaProcess {
public:
    QaProcess() {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
        std::string bin = SLOTS_QA_BIN;
        char* argv[] = {bin.data(), nullptr};
        if (::posix_spawn(&pid_, bin.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        toQa_ = in[1];
        fromQa_ = out[0];
    }
    ~QaProcess() {
        Kill();
        if (toQa_ >= 0) ::close(toQa_);
        if (fromQa_ >= 0) ::close(fromQa_);
    }
    bool started() const { return pid_ > 0; }
    void Send(const std::string& lines) { ASSERT_EQ(::write(toQa_, lines.data(), lines.size()), static_cast<ssize_t>(lines.size())); }
    // The next line the run prints (a dump); empty when it ended first.
    std::string ReadLine() {
        std::string line;
        char c = 0;
        while (::read(fromQa_, &c, 1) == 1) {
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }
    // SIGKILL, then the exit as waitpid reports it.
    int Kill() {
        if (pid_ <= 0) return 0;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int toQa_ = -1, fromQa_ = -1;
};

TEST(HistoryTest, TheHistoryFileKeepsASettledRoundThroughAKillAndARestart) {
    server_test::TempDir dir{"slots-history-kill"};
    const std::string file = dir.path() + "/history.db";
    {
        QaProcess qa;
        ASSERT_TRUE(qa.started());
        qa.Send("history-file " + file + "\nstart Game\nforce-result " + kLineWin +
                "\nclick butSpin\nadvance 2.7\ndump machine\n");
        const json settled = json::parse(qa.ReadLine());
        ASSERT_EQ(settled["lastWin"], (17 + 21) * 50'000) << "settled before the kill";
        const int status = qa.Kill();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    const Played r = Play("history-file " + file + "\nstart Game\ndump history\n" +
                          "force-result " + kNothing + "\nclick butSpin\nadvance 4\ndump history\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.dumps[0].size(), 1u);
    const json& kept = r.dumps[0][0];
    EXPECT_EQ(kept["grid"], Grid(kLineWin));
    EXPECT_EQ(kept["wins"]["lines"], (17 + 21) * 50'000);
    EXPECT_EQ(kept["after"], 6'000'000 - 450'000 + (17 + 21) * 50'000);
    ASSERT_EQ(r.dumps[1].size(), 2u) << "a round after the restart comes on top";
    EXPECT_EQ(r.dumps[1][0]["grid"], Grid(kNothing));
    EXPECT_EQ(r.dumps[1][1], kept);
}

TEST(HistoryTest, TheHistoryFileIsRefusedInASandboxAndAfterTheStart) {
    std::ostringstream out, err;
    qa::Runner runner(out, err);
    runner.SetLimits({1e7, 1e300, true});
    EXPECT_FALSE(runner.RunLine("history-file /tmp/extras-never.db", 1));
    EXPECT_NE(err.str().find("writes no file"), std::string::npos) << err.str();
    const Played late = Play("start Game\nhistory-file /tmp/extras-never.db\n");
    EXPECT_NE(late.status, 0);
    EXPECT_NE(late.err.find("before start"), std::string::npos) << late.err;
}

}  // namespace
}  // namespace slots

namespace slots {
namespace {

std::string Text(const json& texts, const std::string& path) {
    for (const json& t : texts)
        if (t["path"] == path) return t["text"];
    return "(no text at " + path + ")";
}

TEST(HistoryScreenTest, TheButtonAndTheKeyShowTheRoundsNewestFirstAndPageThroughThem) {
    const Played r = Play(std::string("clock 1800000000\nstart Game\n") + "force-result " + kNothing +
                          "\nclick butSpin\nadvance 4\n"
                          "force-result " + kLineWin + "\nclick butSpin\nadvance 8\n"
                          "click butHistory\nadvance 1\ndump texts\n"
                          "click butHistoryOlder\ndump texts\n"
                          "click butCloseHistory\nadvance 1\ndump object HistoryScreen\n"
                          "key H\nadvance 1\ndump object HistoryScreen\nkey H\nadvance 1\ndump object HistoryScreen\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string at = "Canvas/HistoryScreen/";
    const json& newest = r.dumps[0];
    EXPECT_EQ(Text(newest, at + "Position"), "ROUND 1 OF 2 (NEWEST FIRST)");
    EXPECT_NE(Text(newest, at + "Summary").find("2027-01-15"), std::string::npos) << Text(newest, at + "Summary");
    EXPECT_NE(Text(newest, at + "Summary").find("TOTAL BET 450,000"), std::string::npos);
    EXPECT_EQ(Text(newest, at + "Paylines"), "LINE 1: 2 x Cherry  850,000\nLINE 4: 3 x Cherry  1,050,000\n");
    EXPECT_EQ(Text(newest, at + "Wins"), "LINES 1,900,000\n");
    EXPECT_EQ(Text(newest, at + "Balance"), "BEFORE 5,550,000   AFTER 7,000,000");
    const json& older = r.dumps[1];
    EXPECT_EQ(Text(older, at + "Position"), "ROUND 2 OF 2 (NEWEST FIRST)");
    EXPECT_EQ(Text(older, at + "Paylines"), "NO PAYING LINE");
    EXPECT_EQ(Text(older, at + "Wins"), "NO WIN\n");
    EXPECT_FALSE(r.dumps[2]["active"].get<bool>()) << "closed";
    EXPECT_TRUE(r.dumps[3]["active"].get<bool>()) << "H opens it";
    EXPECT_FALSE(r.dumps[4]["active"].get<bool>()) << "H again closes it";
}

// The text a save writes without building a tree is the tree's own text, so stored rounds read
// back as before: fractions, large and non-finite numbers, escapes and a series included.
TEST(RoundRecordText, TheTextWrittenDirectlyIsTheTreesText) {
    RoundRecord spin;
    spin.time = 1766577600;
    spin.lines = 9;
    spin.lineBet = 0.25;
    spin.totalBet = 2.25;
    spin.grid[2] = {7, 8, 9};
    spin.paylines = {{1, 3, 5, 1234.5}, {9, 0, 3, 1e16}};
    spin.wins.lines = 1.0 / 3.0;
    spin.wins.jackpot = std::numeric_limits<double>::infinity();
    spin.before = -12;
    spin.after = 123456789012345.0;
    spin.features = {"freeSpins", "odd \"name\"\n\x01"};
    RoundRecord round = spin;
    round.series = {spin, RoundRecord{}};
    for (const RoundRecord* r : {&spin, &round, &round.series[1]}) {
        std::string text = "kept";
        r->AppendJson(text);
        EXPECT_EQ(text, "kept" + r->ToJson().Dump());
    }
}

// A round keeps the room of the one before it (settling allocates nothing in play), and nothing
// else of it: a plain round after a series, and a shorter series after a longer one.
TEST(RoundHistoryReuse, ARoundAfterAnotherKeepsNothingOfIt) {
    platform::MemoryRoundStore store;
    RoundHistory history(store, "Game");
    const PaidLineRecord line{3, 1, 4, 500};
    auto spin = [&](bool free, std::int64_t time, double balance, bool paying, bool bonus) {
        history.BeginSpin(free, 9, 10, 90, balance, time);
        const double after = balance - (free ? 0 : 90);
        if (!free) history.Credit(balance, after, MoneyCause::Stake);
        SettledSpin settled;
        settled.grid[0] = {1, 1, 1};
        if (paying) {
            settled.paylines = {line, line};
            history.Credit(after, after + 1000, MoneyCause::LineWin);
        }
        settled.freeSpins = !free && paying;
        settled.bonus = bonus;
        history.EndSpin(settled);
    };
    spin(false, 1, 10'000, true, true);  // a paying round with a series of three paying spins
    for (int i = 0; i < 3; ++i) spin(true, 2 + i, 10'910 + 1000 * i, true, true);
    spin(false, 10, 13'910, false, false);  // a plain round
    spin(false, 20, 13'820, false, false);  // then a series of one spin that pays nothing
    spin(true, 21, 13'730, false, false);
    const std::vector<RoundRecord> rounds = history.Newest();
    ASSERT_EQ(rounds.size(), 3u);
    const RoundRecord& plain = rounds[1];
    EXPECT_EQ(plain.time, 10);
    EXPECT_TRUE(plain.paylines.empty());
    EXPECT_TRUE(plain.features.empty());
    EXPECT_TRUE(plain.series.empty());
    EXPECT_EQ(plain.wins, WinsBySource{});
    EXPECT_EQ(plain.grid[0], (std::array<int, 3>{1, 1, 1}));
    EXPECT_EQ(plain.grid[1], (std::array<int, 3>{}));
    ASSERT_EQ(rounds[0].series.size(), 1u);
    const RoundRecord& shortSeries = rounds[0].series[0];
    EXPECT_EQ(shortSeries.time, 21);
    EXPECT_TRUE(shortSeries.paylines.empty());
    EXPECT_TRUE(shortSeries.features.empty());
    EXPECT_EQ(shortSeries.wins, WinsBySource{});
    EXPECT_EQ(shortSeries.before, 13'730);
    const RoundRecord& first = rounds[2];
    ASSERT_EQ(first.series.size(), 3u);
    EXPECT_EQ(first.paylines, (std::vector<PaidLineRecord>{line, line}));
    EXPECT_EQ(first.features, (std::vector<std::string>{"freeSpins", "bonus"}));
    EXPECT_EQ(first.series[2].time, 4);
    EXPECT_EQ(first.series[2].wins.lines, 1000);
    EXPECT_EQ(first.wins.freeSpins, 3000);
}

}  // namespace
}  // namespace slots
