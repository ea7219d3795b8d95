// The rules library against the scene's own rules: the same inputs and the same random stream
// give the same results, draw for draw, until the scene plays the library's results itself.
#include <gtest/gtest.h>

#include <random>

#include "core/engine_random.h"
#include "core/reel.h"
#include "features/wheel_controller.h"
#include "rules/bonus_wheel.h"
#include "rules/permissions.h"
#include "rules/result_rules.h"
#include "rules/settlement.h"
#include "tests/game/machine_fixture.h"

namespace slots::testing {
namespace {

// Runs the scene's rules and the rules library side by side on the same input and compares
// everything they produce. Show writes a generated grid to the scene's reels and Shown reads the
// rewritten one back. EngineRandom lets the library draw from the scene's own generator, so a test
// queues the same value or sets the same seed again before each side runs. The inputs come from a
// separate generator, dice, which keeps their making out of the compared stream.
class RulesCrossCheck : public MachineTest {
protected:
    void SetUp() override { StartMachine(); }

    rules::Grid Shown() const {
        rules::Grid g{};
        for (int reel = 0; reel < 5; ++reel)
            for (int row = 0; row < 3; ++row)
                g[static_cast<std::size_t>(reel)][static_cast<std::size_t>(row)] =
                    m->lineList[static_cast<std::size_t>(reel)]->items[static_cast<std::size_t>(row + 2)]->GetTileType();
        return g;
    }
    std::vector<Tile*> Show(int reel, const rules::Grid& g) {
        Line* line = m->lineList[static_cast<std::size_t>(reel)];
        std::vector<Tile*> tiles{line->items[2], line->items[3], line->items[4]};
        for (int row = 0; row < 3; ++row)
            tiles[static_cast<std::size_t>(row)]->SetTileType(g[static_cast<std::size_t>(reel)][static_cast<std::size_t>(row)]);
        return tiles;
    }
    // The fixed seed repeats the same trials on each run, so a trial number in a failure message
    // can be found again with the same standard library.
    std::mt19937 dice{20'260'101};
    // Gives 0 to n - 1 inclusive, so n must be at least 1.
    int Die(int n) { return std::uniform_int_distribution<int>(0, n - 1)(dice); }
};

TEST_F(RulesCrossCheck, PermissionFlagsMatchTheScenesDraw) {
    std::vector<float> values = {0.0f, 0.03f, 0.05f, 0.08f, 0.1f, 0.13f, 0.18f, 0.23f, 0.25f, 0.4f,
                                 0.55f, 0.6f, 0.7f, 0.87f, 0.9f, 0.95f, 1.0f};
    // The size is taken once, before the loop appends to the same vector; reading it anew each
    // time would never end. The neighbours on both sides of each value tell < from <= at a limit,
    // and those of 0 and 1 do not leave the range.
    for (std::size_t i = 0, n = values.size(); i < n; ++i) {
        values.push_back(std::nextafter(values[i], 0.0f));
        values.push_back(std::nextafter(values[i], 1.0f));
    }
    for (int i = 0; i < 500; ++i) values.push_back(std::uniform_real_distribution<float>(0, 1)(dice));
    EngineRandom random(engine.random);
    for (int spins : {-1, 0, 50, 100, 101, 500})
        for (int free : {0, 4, 5, 12})
            for (float booster : {0.0f, 30.0f})
                for (float v : values) {
                    m->totalSpin = spins;
                    m->totalFreeSpins = free;
                    m->timeCounter = booster;
                    engine.random.QueueValue(v);
                    m->RandomStateResult();
                    // The scene has used up the first queued value, so the library needs its own
                    // copy to see the same draw.
                    engine.random.QueueValue(v);
                    const rules::Permissions p = rules::DrawPermissions(spins, free, booster > 0, random);
                    // Filled by position: wild, scatter, two scatters, bonus, other, line wins. A
                    // new order of the fields in Permissions would mix up the flags here and in
                    // the trials below.
                    const rules::Permissions scene{m->allowWild, m->allowScatter, m->allow2Scatter,
                                                   m->allowBonus, m->allowOther, m->allowWin};
                    ASSERT_EQ(p, scene) << "spins " << spins << " free " << free << " v " << v;
                }
}

TEST_F(RulesCrossCheck, ResultRulesRewriteEveryReelAsTheSceneDoes) {
    const rules::SymbolTable table = SymbolTableOf(m->payTable->settingPays);
    EngineRandom random(engine.random);
    for (int trial = 0; trial < 3000; ++trial) {
        // A third of the cells are drawn from all ten symbols and the rest from 6 to 9, so about
        // four in five are special.
        rules::Grid rolled{};
        // Mostly special symbols, so that every limit is met often.
        for (auto& reel : rolled)
            for (int& cell : reel) cell = Die(3) == 0 ? Die(10) : 6 + Die(4);
        rules::Permissions p{Die(2) == 0, Die(2) == 0, Die(2) == 0, Die(2) == 0, Die(2) == 0, Die(3) == 0};
        // The two scatter permissions are not tried together; the wider one wins.
        if (p.manyScatters) p.twoScatters = false;
        // About a third of the trials have a boost symbol from 0 to 5; -1 stands for none.
        const int boost = Die(3) == 0 ? Die(6) : -1;
        const auto seed = static_cast<std::uint64_t>(trial) + 1;

        // The scene's rules.
        m->allowWild = p.manyWilds;
        m->allowScatter = p.manyScatters;
        m->allow2Scatter = p.twoScatters;
        m->allowBonus = p.manyBonuses;
        m->allowOther = p.otherSymbol;
        m->allowWin = p.lineWins;
        // ChangeResult is called without the permission draw of a real spin, so the counts and the
        // raised flags of the last trial have to be cleared by hand.
        m->sScatter = m->sOther = 0;
        m->indexRandom = boost;
        for (bool& raised : m->wassc) raised = false;
        engine.sound.plays.clear();
        engine.random.Seed(seed);
        // Read after seeding, so the difference counts this side's draws whether or not Seed
        // touches the counter.
        const std::uint64_t drawsBefore = engine.random.draws();
        for (int c = 0; c < 5; ++c) m->ChangeResult(c, Show(c, rolled));
        const rules::Grid sceneGrid = Shown();
        const std::uint64_t sceneDraws = engine.random.draws() - drawsBefore;
        std::vector<std::string> sceneScatterSounds;
        for (auto& play : engine.sound.plays)
            if (play.name.rfind("scatter_", 0) == 0) sceneScatterSounds.push_back(play.name);

        // The library's.
        engine.random.Seed(seed);
        const std::uint64_t before = engine.random.draws();
        rules::ResultRules rules(table, p);
        // StopReel rewrites the grid in place, so it works on a copy of the roll.
        rules::Grid grid = rolled;
        std::vector<std::string> scatterSounds;
        bool raised[5] = {};
        for (int c = 0; c < 5; ++c)
            for (const rules::StopCue& cue : rules.StopReel(c, grid, boost, random)) {
                // The cue's scatter number counts from 0: 0 gives scatter_1, and 2 or more gives
                // scatter_3.
                if (cue.kind == rules::StopCue::Kind::ScatterLanded)
                    scatterSounds.push_back("scatter_" + std::to_string(std::min(cue.scatter, 2) + 1));
                else if (!raised[c])
                    for (int j = c; j < 5; ++j) raised[j] = true;
            }
        ASSERT_EQ(grid, sceneGrid) << "trial " << trial;
        // Equal grids are not enough: one extra draw would shift every later result of a shared
        // stream.
        ASSERT_EQ(engine.random.draws() - before, sceneDraws) << "trial " << trial;
        ASSERT_EQ(scatterSounds, sceneScatterSounds) << "trial " << trial;
        for (int c = 0; c < 5; ++c) ASSERT_EQ(raised[c], m->wassc[c]) << "trial " << trial << " reel " << c;
        ASSERT_EQ(rules.scattersLanded(), m->sScatter);
        ASSERT_EQ(rules.othersSeen(), m->sOther);
    }
}

TEST_F(RulesCrossCheck, TheSettlementPricesAndPaysAsTheScenesEvaluation) {
    const rules::SymbolTable table = SymbolTableOf(m->payTable->settingPays);
    m->isAuto = false;
    for (int trial = 0; trial < 1500; ++trial) {
        rules::Grid grid{};
        // A quarter of the cells are special; half of the others come from just three symbols, so
        // that paying lines turn up often.
        for (auto& reel : grid)
            for (int& cell : reel) cell = Die(4) == 0 ? 6 + Die(4) : Die(Die(2) == 0 ? 3 : 6);
        const rules::Bet bet{Die(11), 1 + Die(9)};
        const int freeSpins = Die(3) == 0 ? Die(13) : 0;
        const bool boosted = Die(4) == 0;
        const int boost = boosted ? Die(6) : -1;
        for (int c = 0; c < 5; ++c) Show(c, grid);

        m->betIndex = bet.step;
        m->lanes = bet.paylines;
        m->SetBet();
        // A balance this large covers the stakes, and whole amounts of this size are still exact
        // in a double, so the sum can be compared with ASSERT_EQ.
        m->money = 1e12;
        m->totalFreeSpins = freeSpins;
        m->keepCheck = boosted;
        m->indexRandom = boost;
        m->boostOfSpin = boost;
        // FindMatch reports through these two flags, so they start from known values; the checks
        // below read a change as its answer.
        m->showTotalWin = false;
        m->showWin = true;
        m->FindMatch(0, 2);

        const rules::Settlement s = rules::Settle(grid, table, {bet, freeSpins, boosted, boost});
        std::vector<int> paylines, symbols, counts;
        for (const rules::PaidLine& line : s.lines) {
            paylines.push_back(line.payline);
            symbols.push_back(line.symbol);
            counts.push_back(line.count);
        }
        // The lists are compared element by element, so the paid lines must also come in the same
        // order.
        ASSERT_EQ(paylines, m->bingoList) << "trial " << trial;
        ASSERT_EQ(symbols, m->typeList);
        ASSERT_EQ(counts, m->countList);
        ASSERT_EQ(s.shownWin(), m->lastWin) << "trial " << trial;
        // The balance after the spin is the start, less the stake, plus the line wins and the
        // two-scatter award.
        ASSERT_EQ(1e12 - s.stake + s.lineWin + s.twoScatterAward, m->money) << "trial " << trial;
        ASSERT_EQ(s.freeSpinsLeft, m->totalFreeSpins);
        ASSERT_EQ(s.seriesEnded, m->showTotalWin);
        ASSERT_EQ(s.bigWin || s.seriesEnded, !m->showWin) << "trial " << trial;
        // A bonus that this trial began must not carry over into the next one.
        m->inBonus = false;
    }
}

TEST_F(RulesCrossCheck, TheWheelDrawsTheScenesSegments) {
    WheelController* wheel = WheelController::Instance;
    ASSERT_NE(wheel, nullptr);
    std::vector<int> prizes;
    // The prizes keep the wheel's order, so the index the library draws means the same segment as
    // the scene's.
    for (const WheelReward& r : wheel->wheelRewards) prizes.push_back(r.Reward);
    EngineRandom random(engine.random);
    for (std::uint64_t seed = 1; seed <= 2000; ++seed) {
        engine.random.Seed(seed);
        const int scene = wheel->DrawSegment();
        engine.random.Seed(seed);
        ASSERT_EQ(rules::DrawWheelSegment(prizes, random), scene) << "seed " << seed;
    }
}

}  // namespace
}  // namespace slots::testing
