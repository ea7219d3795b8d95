// The simulator: its figures repeat with the seed whatever the threads, they are the game's own
// balance changes, and the player plays the features as the game offers them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/sim/options.h"
#include "app/sim/player.h"
#include "app/sim/report.h"
#include "app/sim/runner.h"
#include "content/scenes.h"
#include "core/pay_table.h"
#include "core/slot_machine.h"
#include "features/bonus_controller.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "screens/scene_find.h"

namespace slots::sim {
namespace {

Options Small(const std::string& machine, std::int64_t spins, int totalSpin = 0) {
    content::RegisterScenes();
    Options o;
    o.machine = machine;
    o.spins = spins;
    o.chunk = 100;
    o.threads = 1;
    o.totalSpin = totalSpin;  // the generous first spins: features come often
    o.progress = false;
    return o;
}

TEST(SimRunTest, TheSameSeedGivesTheSameReportWhateverTheThreads) {
    Options o = Small("Game", 500);
    const std::string one = ToJson(o, sim::Run(o).stats);
    EXPECT_EQ(ToJson(o, sim::Run(o).stats), one) << "a second run";
    o.threads = 4;
    EXPECT_EQ(ToJson(o, sim::Run(o).stats), one) << "on four threads";
    Options other = o;
    other.seed = 2;
    EXPECT_NE(ToJson(o, sim::Run(other).stats), one) << "another seed plays other spins";
}

// Watches the machine after every instant: its balance, and its own count of spins.
struct Books {
    explicit Books(const Options& o) : lastTotalSpin(ChunkTotalSpin(o, 0)) {}
    bool first = true;
    double startMoney = 0, lastMoney = 0;
    int lastTotalSpin;
    std::int64_t paid = 0, freeSpins = 0;
    double stake = 0;
    long long wheelRewards = 0;
    bool chestsOutOfOrder = false;

    void Watch(const platform::Engine&, const SlotMachine& m) {
        if (first) {
            first = false;
            startMoney = m.money;
            stake = m.totalBet;
        }
        lastMoney = m.money;
        for (; lastTotalSpin < m.totalSpin; ++lastTotalSpin) (m.totalFreeSpins == 0 ? paid : freeSpins) += 1;
        wheelRewards = m.ledger.counts[static_cast<int>(MoneyCause::Wheel)];
        // Opened chests are always the first ones: Chest1, Chest2, ...
        if (BonusController* chests = FindInScene<BonusController>(); chests && chests->itemBonus) {
            platform::Transform* row = chests->itemBonus->transform.parent();
            bool closedSeen = false;
            for (int i = 0; i < row->childCount(); ++i) {
                const bool opened = !row->GetChild(i)->gameObject->GetComponent<platform::Button>()->interactable;
                if (opened && closedSeen) chestsOutOfOrder = true;
                closedSeen |= !opened;
            }
        }
    }
};

Stats PlayWatched(const Options& o, Books& books) {
    return PlayChunk(o, ChunkPlan{0, o.spins}, nullptr,
                     [&books](const platform::Engine& e, const SlotMachine& m) { books.Watch(e, m); });
}

TEST(SimRunTest, TheReturnIsWhatTheBalanceOfTheGameSays) {
    // With the risk game played after every win, the balance also falls by lost gambles.
    Options o = Small("Game2", 300);
    o.gamble = "red";
    o.gambleRounds = 2;
    Books books(o);
    const Stats s = PlayWatched(o, books);
    ASSERT_EQ(s.topUps, 0) << "the starting balance lasts this run";
    EXPECT_EQ(books.startMoney, static_cast<double>(s.startBalance));
    EXPECT_GT(s.gambles, 0);
    EXPECT_NE(s.win[static_cast<int>(Source::Gamble)], 0);
    // Every spin the machine counted, told paid from free by the free spins it had left.
    EXPECT_EQ(s.rounds, books.paid);
    EXPECT_EQ(s.freeSpins, books.freeSpins);
    const auto staked = static_cast<std::int64_t>(books.stake) * books.paid;
    EXPECT_EQ(s.totalBet, staked);
    // To the credit: what the balance gained is the wins less the stakes.
    const auto gained = static_cast<std::int64_t>(books.lastMoney - books.startMoney);
    EXPECT_EQ(s.TotalWin() - s.totalBet, gained);
    EXPECT_DOUBLE_EQ(Summarise(s).rtp, static_cast<double>(gained + staked) / static_cast<double>(staked));
}

std::string WithoutGameTime(std::string json) {
    const auto at = json.find("\"gameSeconds\"");
    if (at != std::string::npos) json.erase(at, json.find('\n', at) - at);
    return json;
}

TEST(SimRunTest, PresentationDrawsCannotChangeAnOutcome) {
    // The same outcome seed with two presentation seeds: the same grids, wins and balance, spin
    // by spin, and the same report, on every machine, with the risk game played.
    for (const char* machine : {"Game", "Game2", "Game3"}) {
        struct Trace {
            std::vector<std::string> steps;
            std::uint64_t presentationDraws = 0;
            int lastSpin = -2;
            double lastMoney = -1;
        };
        auto play = [&](std::uint64_t presentationSeed, Trace& trace) {
            Options o = Small(machine, 150);
            o.gamble = "red";
            o.gambleRounds = 1;
            o.presentationSeed = presentationSeed;
            const Stats s = PlayChunk(o, ChunkPlan{0, o.spins}, nullptr, [&trace](const platform::Engine& e, const SlotMachine& m) {
                trace.presentationDraws = e.presentation.draws();
                if (m.totalSpin == trace.lastSpin && m.money == trace.lastMoney) return;
                trace.lastSpin = m.totalSpin;
                trace.lastMoney = m.money;
                std::string step = std::to_string(m.totalSpin) + " " + std::to_string(std::llround(m.money)) + ":";
                for (const auto& reel : m.outcome.priced)
                    for (int cell : reel) {
                        step += ' ';
                        step += std::to_string(cell);
                    }
                trace.steps.push_back(step);
            });
            return ToJson(o, s);
        };
        Trace a, b;
        const std::string reportA = play(11, a), reportB = play(12, b);
        EXPECT_GT(a.presentationDraws, 1000u) << machine << ": the presentation drew";
        ASSERT_EQ(a.steps.size(), b.steps.size()) << machine;
        for (std::size_t i = 0; i < a.steps.size(); ++i) ASSERT_EQ(a.steps[i], b.steps[i]) << machine << ", step " << i;
        // The game time apart: the simulated player acts at the scene's next instant, and a
        // presentation event (a coin landing) can be that instant.
        EXPECT_EQ(WithoutGameTime(reportA), WithoutGameTime(reportB)) << machine;
    }
}

TEST(SimRunTest, TheSessionAlonePlaysWhatTheWholeScenePlays) {
    // For every machine and several seeds, the fast player (the session without a scene) and
    // the scene give the same report: the same spins, wins, features and figures, and the same
    // game time, which the fast player keeps by the scene's pace and the booster runs on. On
    // the chest machine the game time apart: the scene's player picks a chest at whatever
    // instant comes next, a presentation event as likely as not.
    for (const char* machine : {"Game", "Game2", "Game3"})
        for (std::uint64_t seed : {1, 2, 3}) {
            Options o = Small(machine, 300);
            o.seed = seed;
            const std::string fast = ToJson(o, sim::Run(o).stats);
            o.scene = true;
            const std::string scene = ToJson(o, sim::Run(o).stats);
            if (std::string(machine) == "Game2") EXPECT_EQ(WithoutGameTime(fast), WithoutGameTime(scene)) << machine << ", seed " << seed;
            else EXPECT_EQ(fast, scene) << machine << ", seed " << seed;
        }
}

TEST(SimRunTest, ThePayingLinesOfPaidSpinsAddUpToTheirLineWins) {
    // Each paying line counted by symbol and count pays that symbol's pay for the count in line
    // bets: together the line wins of the paid spins, to the credit. Lines of every count from
    // two to five come up, so none of them goes uncounted unseen.
    for (const char* machine : {"Game", "Game2", "Game3"}) {
        Options o = Small(machine, 2000);
        const Stats s = sim::Run(o).stats;
        std::int64_t lineBets = 0;
        std::array<std::int64_t, 5> byCount{};
        for (const LineHits& l : s.lines)
            for (std::size_t c = 0; c < 5; ++c) {
                ASSERT_EQ(l.pays.size(), 5u) << machine << " " << l.symbol;
                lineBets += l.base[c] * l.pays[c];
                byCount[c] += l.base[c];
            }
        EXPECT_EQ(lineBets * PayData::betline[static_cast<std::size_t>(o.betStep)], s.win[static_cast<int>(Source::Lines)]) << machine;
        for (std::size_t c = 1; c < 5; ++c) EXPECT_GT(byCount[c], 0) << machine << ": no line of " << c + 1;
    }
}

TEST(SimRunTest, FeaturesArePlayedAsTheGameOffersThem) {
    // The first 101 spins of a device bring features often; a dozen devices bring some surely.
    std::int64_t wheelGames = 0, chestGames = 0, chestWins = 0;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        Options o = Small("Game", 101);
        o.seed = seed;
        Books books(o);
        const Stats s = PlayWatched(o, books);
        EXPECT_EQ(books.wheelRewards, s.bonusFeatures) << "one turn of the wheel for each opening";
        EXPECT_EQ(s.freeSpins, 10 * s.freeSpinAwards) << "every free spin won was played";
        EXPECT_EQ(s.gambles, 0) << "no risk game unless asked for";
        wheelGames += s.bonusFeatures;

        Options c = Small("Game2", 101);
        c.seed = seed;
        Books chestBooks(c);
        const Stats t = PlayWatched(c, chestBooks);
        EXPECT_FALSE(chestBooks.chestsOutOfOrder);
        chestGames += t.bonusFeatures;
        chestWins += t.win[static_cast<int>(Source::Bonus)];
    }
    EXPECT_GT(wheelGames, 0);
    EXPECT_GT(chestGames, 0);
    EXPECT_GT(chestWins, 0) << "chests were opened and paid";
}

TEST(SimRunTest, TheRiskGameIsAFairGambleOnEveryWin) {
    // A short run, after the device's generous first spins: with the risk game bet on red for
    // one card after every win, the return lies within the 95 % interval of the return without
    // it, and what the gambles gained is a small part of what they put at stake. (A double-up
    // that paid the pot on top of the win returned about 124 % here, half the stakes net.)
#ifdef __SANITIZE_ADDRESS__
    constexpr std::int64_t kSpins = 3'000;  // the sanitizers' run looks for memory faults, not power
#else
    constexpr std::int64_t kSpins = 10'000;
#endif
    Options plain = Small("Game", kSpins, 101);
    plain.chunk = kSpins / 2;
    plain.threads = 2;
    const Summary without = Summarise(sim::Run(plain).stats);
    Options gamble = plain;
    gamble.gamble = "red";
    gamble.gambleRounds = 1;
    const Stats g = sim::Run(gamble).stats;
    const Summary with = Summarise(g);
    EXPECT_GE(with.rtp, without.ciLow) << with.rtp << " against " << without.rtp;
    EXPECT_LE(with.rtp, without.ciHigh) << with.rtp << " against " << without.rtp;
    ASSERT_GT(g.gambles, kSpins / 20);
    EXPECT_EQ(g.gambleBets, g.gambles) << "one card a game";
    const auto net = static_cast<double>(g.win[static_cast<std::size_t>(Source::Gamble)]);
    EXPECT_LT(std::fabs(net), 0.15 * static_cast<double>(g.gambleStake)) << net << " on " << g.gambleStake;
    // The report shows it.
    std::ostringstream text;
    WriteText(text, gamble, g);
    EXPECT_NE(text.str().find("gamble net"), std::string::npos) << text.str();
}

TEST(SimRunTest, SkippingTheMovementsInBetweenPlaysTheSameGame) {
    for (const char* machine : {"Game", "Game2"}) {
        Options o = Small(machine, 300);
        o.scene = true;
        o.gamble = "hearts";
        o.gambleRounds = 1;
        const std::string skipping = ToJson(o, sim::Run(o).stats);
        o.tweenSteps = true;
        EXPECT_EQ(ToJson(o, sim::Run(o).stats), skipping) << machine;
    }
}

TEST(SimRunTest, ARunSplitIntoChunksPlaysEveryPaidSpinOnce) {
    Options o = Small("Game3", 250, 101);
    o.chunk = 60;  // four chunks of 60 and one of 10
    const Stats s = sim::Run(o).stats;
    EXPECT_EQ(s.rounds, 250);
    EXPECT_EQ(s.totalBet, 250 * 450'000);
    EXPECT_EQ(s.freeSpins, 10 * s.freeSpinAwards);
    ASSERT_FALSE(s.curve.empty());
    EXPECT_EQ(s.curve.back().rounds, 250);
    EXPECT_EQ(s.curve.back().win, s.TotalWin());
}

std::string RunBinary(const std::string& args, int* status) {
    std::string out;
    FILE* p = popen((std::string(SLOTS_SIM_BIN) + " " + args + " 2>&1").c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    *status = pclose(p);
    return out;
}

TEST(SimCommandTest, PrintsTheSameJsonTwiceAndWritesAPageWithPlots) {
    const std::string page = ::testing::TempDir() + "/sim-report.html";
    int status = -1;
    const std::string args = "--machine Game2 --spins 200 --seed 7 --threads 3 --chunk 50 --json --quiet";
    const std::string a = RunBinary(args + " --html " + page, &status);
    ASSERT_EQ(status, 0) << a;
    EXPECT_NE(a.find("\"rtp\""), std::string::npos) << a;
    EXPECT_EQ(RunBinary(args, &status), a);
    std::ifstream f(page);
    const std::string html((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(html.find("<svg"), std::string::npos);
    EXPECT_NE(html.find("Return to player"), std::string::npos);
    std::remove(page.c_str());
}

TEST(SimReportTest, ATargetIsMetOnlyInsideTheIntervalAndTheTolerance) {
    struct Case {
        double rtp, low, high, target, tolerance;
        bool met;
    } cases[] = {
        {0.9412, 0.9362, 0.9461, 0.94, 0.005, true},
        {0.9470, 0.9420, 0.9520, 0.94, 0.010, false},  // near enough, but the interval misses it
        {0.9460, 0.9300, 0.9620, 0.94, 0.005, false},  // inside a wide interval, too far off
        {0.9400, 0.9400, 0.9400, 0.94, 0.000, true},   // exactly on the edge of both
    };
    for (const Case& c : cases) {
        Summary r;
        r.spins = 1000;
        r.rtp = c.rtp;
        r.ciLow = c.low;
        r.ciHigh = c.high;
        const TargetCheck check = CheckTarget(r, c.target, c.tolerance);
        EXPECT_EQ(check.met, c.met) << check.line;
        EXPECT_NE(check.line.find(c.met ? ": met" : "NOT met"), std::string::npos) << check.line;
    }
    EXPECT_FALSE(CheckTarget(Summary{}, 0.0, 0.5).met) << "no spins prove nothing";
}

TEST(SimCommandTest, ATargetThatIsMissedFailsTheCommand) {
    int status = -1;
    const std::string args = "--machine Game --spins 300 --seed 3 --threads 2 --chunk 100 --quiet";
    const std::string missed = RunBinary(args + " --target 400", &status);
    EXPECT_NE(missed.find("NOT met"), std::string::npos) << missed;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    // The run's own return, read back from its report, is met.
    const std::string report = RunBinary(args, &status);
    const auto at = report.find("Return to player");
    ASSERT_NE(at, std::string::npos) << report;
    const double rtp = std::stod(report.substr(report.find_first_of("0123456789", at)));
    const std::string met = RunBinary(args + " --target " + std::to_string(rtp), &status);
    EXPECT_NE(met.find(": met"), std::string::npos) << met;
    EXPECT_EQ(status, 0);
}

TEST(SimCommandTest, RefusesOptionsItCannotPlay) {
    int status = 0;
    EXPECT_NE(RunBinary("--machine Game9 --spins 10", &status).find("unknown machine"), std::string::npos);
    EXPECT_NE(status, 0);
    EXPECT_NE(RunBinary("--gamble purple --spins 10", &status).find("--gamble"), std::string::npos);
    EXPECT_NE(status, 0);
}

}  // namespace
}  // namespace slots::sim
