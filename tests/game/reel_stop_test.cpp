// A reel's stop in the scene: the result rules' grid on the cells, the scatter sounds and the
// anticipation that the stop owes. (The rules themselves: tests/rules/result_rules_test.cpp.)
#include <gtest/gtest.h>

#include "core/reel.h"
#include "tests/game/settlement_fixture.h"

namespace slots::testing {
namespace {

// Stops reels in a started machine and checks what the scene then shows and plays. ReelCells puts
// chosen symbols on a reel's visible cells, the machine's StopReel rewrites those same cells under
// the permissions a test has set, and Types reads them back. Stops run from the left, since the
// scatters already landed decide what a later reel may keep. The last test goes through a whole
// Spin instead and compares the recorded outcome with the cells.
class ReelStopTest : public SettlementTest {
protected:
    void SetUp() override { StartMachine(); }

    // The reel's visible cells with the given symbols.
    std::vector<SymbolCell*> ReelCells(int column, std::initializer_list<int> symbols) {
        slots::Reel* reel = m->reels[static_cast<std::size_t>(column)];
        // The visible rows 0 to 2 are items 2 to 4 of the reel, which is why the last test adds 2
        // to its row.
        std::vector<SymbolCell*> tiles{reel->items[2], reel->items[3], reel->items[4]};
        // At most three symbols fit; a fourth would index past the tiles. With fewer, the
        // remaining cells keep what they had.
        int i = 0;
        for (int s : symbols) tiles[static_cast<std::size_t>(i++)]->SetSymbol(s);
        return tiles;
    }
    std::vector<int> Types(const std::vector<SymbolCell*>& tiles) {
        std::vector<int> out;
        for (SymbolCell* t : tiles) out.push_back(t->GetSymbol());
        return out;
    }
    static rules::Permissions Allow(bool scatters, bool twoScatters) {
        rules::Permissions p;
        // Line wins stay allowed so that the two scatter flags are what separates the cases.
        p.lineWins = true;
        p.manyScatters = scatters;
        p.twoScatters = twoScatters;
        return p;
    }
};

TEST_F(ReelStopTest, EachLandedScatterPlaysItsSoundTheLastRepeating) {
    struct Case {
        bool scatters, twoScatters;
        int kept;
    } cases[] = {{false, false, 1}, {false, true, 2}, {true, false, 5}};
    // No scatter count is reset here, yet each case expects its sounds to begin at scatter_1
    // again, so a round of stops from column 0 has to start afresh.
    for (auto& c : cases) {
        m->permissions = Allow(c.scatters, c.twoScatters);
        engine.sound.plays.clear();
        int kept = 0;
        for (int col = 0; col < 5; ++col) {
            auto reel = ReelCells(col, {A, S, Bs});
            m->StopReel(col, reel);
            kept += Types(reel)[1] == S;
        }
        EXPECT_EQ(kept, c.kept) << "the cells show what the rules left";
        std::vector<std::string> scatterSounds;
        for (auto& p : engine.sound.plays)
            if (p.name.rfind("scatter_", 0) == 0) scatterSounds.push_back(p.name);
        ASSERT_EQ(static_cast<int>(scatterSounds.size()), c.kept);
        // Five scatters give scatter_1, scatter_2, then scatter_3 three times, as min(i, 2) + 1
        // stays at 3 from the third on.
        for (int i = 0; i < c.kept; ++i) EXPECT_EQ(scatterSounds[i], "scatter_" + std::to_string(std::min(i, 2) + 1));
    }
}

TEST_F(ReelStopTest, AnticipationRisesForTheReelsAfterTheSecondScatter) {
    m->permissions = Allow(true, false);
    m->StopReel(0, ReelCells(0, {A, Bs, C}));
    m->StopReel(1, ReelCells(1, {S, Bs, C}));
    m->StopReel(2, ReelCells(2, {A, S, C}));
    EXPECT_FALSE(m->rollsLonger[0] || m->rollsLonger[1]);
    // The flag rises from the reel that lands the second scatter, but the effects below start one
    // reel later, because reel 2 has already stopped.
    EXPECT_TRUE(m->rollsLonger[2] && m->rollsLonger[3] && m->rollsLonger[4]);
    EXPECT_FALSE(m->anticipationEffects[2]->activeSelf());
    EXPECT_TRUE(m->anticipationEffects[3]->activeSelf() && m->anticipationEffects[4]->activeSelf());
    EXPECT_TRUE(m->anticipationSound->isPlaying());
}

TEST_F(ReelStopTest, ASpinDrawsItsFlagsAndItsReelsShowWhatTheRulesLeft) {
    m->totalSpin = 500;
    engine.random.QueueValue(0.95f);  // after the generous spins: line wins only
    // Rows takes the grid row by row while the outcome is stored reel by reel, so reel 0 is the
    // first symbol of each row, as the check on rolled[0] shows.
    m->forcedRoll = Rows({W, S, A, Bn, C}, {C, D, S, E, F}, {W, E, F, S, D});
    m->Spin();
    engine.Advance(2.0);  // every reel has landed, nothing is settled yet
    rules::Permissions lineWinsOnly;
    lineWinsOnly.lineWins = true;
    EXPECT_EQ(m->outcome.permissions, lineWinsOnly);
    EXPECT_EQ(m->outcome.rolled[0], (std::array<int, 3>{W, C, W}));
    EXPECT_EQ(m->outcome.ruled[0][1], W) << "a wild stops in the middle row";
    // Three scatters were rolled, one each on reels 1, 2 and 3; the rules must have replaced two
    // of them.
    int scatters = 0;
    for (const auto& reel : m->outcome.ruled) scatters += std::count(reel.begin(), reel.end(), S);
    EXPECT_EQ(scatters, 1) << "one scatter without a scatter permission";
    for (int reel = 0; reel < 5; ++reel)
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(m->reels[static_cast<std::size_t>(reel)]->items[static_cast<std::size_t>(row + 2)]->GetSymbol(),
                      m->outcome.ruled[static_cast<std::size_t>(reel)][static_cast<std::size_t>(row)]);
}

}  // namespace
}  // namespace slots::testing
