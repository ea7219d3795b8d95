// The result rules: permission flags and the rewrite of each stopping reel.
#include <gtest/gtest.h>

#include "core/reel.h"
#include "tests/game/machine_fixture.h"

namespace slots::testing {
namespace {

// "Game": normals 0..5, scatter 6, wild 7, other 8, bonus 9.
constexpr int S = 6, W = 7, O = 8, B = 9;

// Checks the machine's own rule methods by setting its fields directly, without playing a spin.
// Draw feeds one chosen random value to RandomStateResult and returns the permissions it raised;
// SetFlags sets the permissions by hand for tests of ChangeResult, which rewrites the tiles that
// Reel has filled. Types and Count read those tiles after the rewrite. The scatter and
// other-symbol counts live in the machine and build up from reel to reel, so a test calls SetFlags
// once per simulated spin and then stops the reels in order.
class ResultRulesTest : public MachineTest {
protected:
    void SetUp() override { StartMachine(); }

    // The expected rows in the flag table are filled by position, so this field order, the order
    // of Draw's return list and the rows must change together. The defaulted comparison checks all
    // six flags at once.
    struct Flags {
        bool wild, scatter, bonus, other, twoScatter, win;
        bool operator==(const Flags&) const = default;
    };
    Flags Draw(int totalSpin, float v, int freeSpins = 0, float booster = 0) {
        m->totalSpin = totalSpin;
        m->totalFreeSpins = freeSpins;
        m->timeCounter = booster;
        // The queued value is what the next engine draw returns, so it has to be in place right
        // before the call that draws the permissions.
        engine.random.QueueValue(v);
        m->RandomStateResult();
        return {m->allowWild, m->allowScatter, m->allowBonus, m->allowOther, m->allow2Scatter, m->allowWin};
    }

    // The reel's visible cells with the given symbols, handed to the rules as reel `column`.
    std::vector<Tile*> Reel(int column, std::initializer_list<int> symbols) {
        Line* line = m->lineList[static_cast<std::size_t>(column)];
        // Items 2 to 4 of a line are its visible rows. The tiles are pointers into the scene, so a
        // rewrite by the rules shows through the returned vector.
        std::vector<Tile*> tiles{line->items[2], line->items[3], line->items[4]};
        int i = 0;
        for (int s : symbols) tiles[static_cast<std::size_t>(i++)]->SetTileType(s);
        return tiles;
    }
    std::vector<int> Types(const std::vector<Tile*>& tiles) {
        std::vector<int> out;
        for (Tile* t : tiles) out.push_back(t->GetTileType());
        return out;
    }
    int Count(const std::vector<Tile*>& tiles, int symbol) {
        int n = 0;
        for (Tile* t : tiles) n += t->GetTileType() == symbol;
        return n;
    }
    // The order of these parameters differs from that of Flags: win comes first and twoScatter
    // stands before bonus.
    void SetFlags(bool win, bool wild = false, bool scatter = false, bool twoScatter = false, bool bonus = false,
                  bool other = false) {
        m->allowWin = win;
        m->allowWild = wild;
        m->allowScatter = scatter;
        m->allow2Scatter = twoScatter;
        m->allowBonus = bonus;
        m->allowOther = other;
        // Clearing both counts starts a new spin. Without it, scatters kept in an earlier round
        // would use up the limit of the next one.
        m->sScatter = 0;
        m->sOther = 0;
    }
};

TEST_F(ResultRulesTest, FlagTablesFollowTheSpinCountAndTheOverrides) {
    struct Case {
        int totalSpin;
        float v;
        int freeSpins;
        float booster;
        Flags want;
    } cases[] = {
        // generous first spins: independent tests
        {50, 0.5f, 0, 0, {false, true, true, true, false, false}},
        {50, 0.9f, 0, 0, {true, false, false, true, true, true}},
        {0, 0.6f, 0, 0, {false, true, true, true, false, true}},
        {100, 0.96f, 0, 0, {true, false, false, false, true, true}},
        // later spins: first match
        {500, 0.05f, 0, 0, {true, false, false, false, false, false}},
        {500, 0.95f, 0, 0, {false, false, false, false, false, true}},
        {101, 0.02f, 0, 0, {false, true, false, false, false, false}},
        {101, 0.20f, 0, 0, {false, false, false, true, false, false}},
        {101, 0.5f, 0, 0, {false, false, false, false, false, false}},
        // frozen count
        {-1, 0.1f, 0, 0, {false, true, false, false, false, false}},
        {-1, 0.7f, 0, 0, {false, false, false, true, false, true}},
        {-1, 0.5f, 0, 0, {false, false, false, false, true, false}},
        // five or more free spins left: no scatter permission
        {500, 0.02f, 5, 0, {false, false, false, false, false, false}},
        // a running booster: never the other symbol
        {50, 0.5f, 0, 30, {false, true, true, false, false, false}},
    };
    // Some rows differ in one input to isolate a rule. With v = 0.5 at spin 50, a booster of 30
    // turns just the other-symbol flag off; spin counts 100 and 101 stand on either side of the
    // switch from independent tests to the first match.
    for (auto& c : cases) {
        EXPECT_EQ(Draw(c.totalSpin, c.v, c.freeSpins, c.booster), c.want)
            << "totalSpin " << c.totalSpin << " v " << c.v << " free " << c.freeSpins;
        // Draw does not touch these counts, so they must be zero after the permission draw for the
        // new spin's reels.
        EXPECT_EQ(m->sScatter, 0);
        EXPECT_EQ(m->sOther, 0);
    }
}

TEST_F(ResultRulesTest, AReelKeepsOneScatterAndItsWildInTheMiddle) {
    // Wilds and scatters are both permitted here, which shows that one scatter a reel and the
    // middle place of the wild hold even with permission.
    SetFlags(true, true, true);
    auto reel = Reel(0, {S, 2, S});
    m->ChangeResult(0, reel);
    EXPECT_EQ(Types(reel)[0], S);
    EXPECT_NE(Types(reel)[2], S) << "the second scatter of a reel is replaced";

    auto wilds = Reel(1, {W, 3, W});
    m->ChangeResult(1, wilds);
    // The rolled 3 gives way: {W, 3, W} ends with its wild in the middle and other symbols above
    // and below.
    EXPECT_EQ(Types(wilds)[1], W);
    EXPECT_NE(Types(wilds)[0], W);
    EXPECT_NE(Types(wilds)[2], W);
}

TEST_F(ResultRulesTest, WithoutLineWinsNoWildOnReelsOneToThreeAndReelTwoSharesNothingWithReelOne) {
    // Replacement symbols are drawn at random, so one pass could meet the rule by luck; 200 rounds
    // make a missing check show.
    for (int round = 0; round < 200; ++round) {
        // Wilds are permitted and line wins are not, so the missing wilds on the first three reels
        // come from the line-win flag alone.
        SetFlags(false, true);
        auto r1 = Reel(0, {0, W, 1});
        m->ChangeResult(0, r1);
        EXPECT_EQ(Count(r1, W), 0);
        auto r2 = Reel(1, {0, 1, W});
        m->ChangeResult(1, r2);
        for (int s : Types(r2)) {
            EXPECT_LT(s, 6) << "only normal symbols on reel 2";
            // The comparison uses reel 1 as rewritten, not as rolled: its wild has become another
            // symbol, and reel 2 must avoid that one too.
            for (int s1 : Types(r1)) EXPECT_NE(s, s1) << "reel 2 shares a symbol with reel 1";
        }
        auto r3 = Reel(2, {W, W, 2});
        m->ChangeResult(2, r3);
        EXPECT_EQ(Count(r3, W), 0);
        auto r4 = Reel(3, {3, W, 3});
        m->ChangeResult(3, r4);
        EXPECT_EQ(Types(r4)[1], W) << "reel 4 may keep its wild";
    }
}

TEST_F(ResultRulesTest, BoostSymbolKeepsReelTwoFree) {
    SetFlags(false);
    // A symbol index here means a boost is running. The same roll on both reels would otherwise
    // have to change, since reel 2 repeats every symbol of reel 1.
    m->indexRandom = 2;
    auto r1 = Reel(0, {0, 1, 2});
    m->ChangeResult(0, r1);
    auto r2 = Reel(1, {0, 1, 2});
    m->ChangeResult(1, r2);
    EXPECT_EQ(Types(r2), (std::vector<int>{0, 1, 2})) << "with a boost symbol the reel-2 rule does not run";
}

TEST_F(ResultRulesTest, ScatterLimitsAndTheirSoundsFollowTheFlags) {
    struct Case {
        bool scatter, twoScatter;
        int kept;
    } cases[] = {{false, false, 1}, {false, true, 2}, {true, false, 5}};
    for (auto& c : cases) {
        // Each case begins with cleared counts, so the limits of 1, 2 and 5 apply to its five
        // reels alone.
        SetFlags(true, false, c.scatter, c.twoScatter);
        engine.sound.plays.clear();
        int kept = 0;
        for (int col = 0; col < 5; ++col) {
            auto reel = Reel(col, {0, S, 1});
            m->ChangeResult(col, reel);
            kept += Count(reel, S);
        }
        EXPECT_EQ(kept, c.kept);
        std::vector<std::string> scatterSounds;
        for (auto& p : engine.sound.plays)
            if (p.name.rfind("scatter_", 0) == 0) scatterSounds.push_back(p.name);
        ASSERT_EQ(static_cast<int>(scatterSounds.size()), c.kept);
        // The n-th landed scatter plays the n-th sound; the last repeats beyond the list.
        for (int i = 0; i < c.kept; ++i) EXPECT_EQ(scatterSounds[i], "scatter_" + std::to_string(std::min(i, 2) + 1));
    }
}

TEST_F(ResultRulesTest, BonusAndOtherSymbolsNeedPermission) {
    SetFlags(true);
    int bonuses = 0, others = 0;
    for (int col = 0; col < 5; ++col) {
        auto reel = Reel(col, {B, O, 2});
        m->ChangeResult(col, reel);
        bonuses += Count(reel, B);
        others += Count(reel, O);
    }
    // Five bonus symbols are rolled, one a reel, and three must go. The count also catches a
    // replacement that is itself a bonus symbol.
    EXPECT_EQ(bonuses, 2) << "at most two bonus symbols without permission";
    EXPECT_EQ(others, 0) << "no other symbol without permission";

    // The last two arguments permit bonus and other symbols. All five bonuses then stay, while the
    // other symbol goes from none to a single one.
    SetFlags(true, false, false, false, true, true);
    bonuses = others = 0;
    for (int col = 0; col < 5; ++col) {
        auto reel = Reel(col, {B, O, 2});
        m->ChangeResult(col, reel);
        bonuses += Count(reel, B);
        others += Count(reel, O);
    }
    EXPECT_EQ(bonuses, 5);
    EXPECT_EQ(others, 1) << "one other symbol a spin with permission";
}

TEST_F(ResultRulesTest, AnticipationRisesForTheReelsAfterTheSecondScatter) {
    SetFlags(true, false, true);
    m->ChangeResult(0, Reel(0, {0, 1, 2}));
    m->ChangeResult(1, Reel(1, {S, 1, 2}));
    m->ChangeResult(2, Reel(2, {0, S, 2}));
    EXPECT_FALSE(m->wassc[0] || m->wassc[1]);
    // The flags include reel 2, where the second scatter lands; the effect objects checked below
    // start at reel 3, the first one still turning.
    EXPECT_TRUE(m->wassc[2] && m->wassc[3] && m->wassc[4]);
    EXPECT_FALSE(m->objsc[2]->activeSelf());
    EXPECT_TRUE(m->objsc[3]->activeSelf() && m->objsc[4]->activeSelf());
    EXPECT_TRUE(m->anticipationSound->isPlaying());
}

TEST_F(ResultRulesTest, GetColumnIsTheSmallestPayingCount) {
    auto& pays = m->payTable->settingPays;
    // Entry i is the pay for i + 1 symbols: the first non-zero entry here is at index 2, so the
    // answer is 3, and in the next row at index 1, so 2.
    pays[0].tylePay = {0, 0, 5, 20, 100};
    pays[1].tylePay = {0, 2, 5, 20, 100};
    pays[2].tylePay = {0, 0, 0, 0, 0};
    EXPECT_EQ(m->GetColumn(0), 3);
    EXPECT_EQ(m->GetColumn(1), 2);
    // A symbol that pays nothing and an index outside the table both fall back to 3.
    EXPECT_EQ(m->GetColumn(2), 3);
    EXPECT_EQ(m->GetColumn(99), 3);
}

TEST_F(ResultRulesTest, TheReelTwoRuleWithTooFewNormalSymbolsLeavesTheReel) {
    auto& pays = m->payTable->settingPays;
    // Reel 1 will show all three remaining normal symbols, so the reel-2 rule has no candidate
    // left that differs from it.
    pays.resize(3);  // normals 0, 1, 2 only
    for (auto& p : pays) p.tyleStyle = TyleStyle::Normal;
    SetFlags(false);
    auto r1 = Reel(0, {0, 1, 2});
    m->ChangeResult(0, r1);
    auto r2 = Reel(1, {0, 1, 2});
    m->ChangeResult(1, r2);  // nothing differs from reel 1: the rule must neither hang nor crash
    EXPECT_EQ(Types(r2), (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace slots::testing
