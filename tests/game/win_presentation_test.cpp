// Showing wins: the labels, the payline drawings and their sounds.
#include <gtest/gtest.h>

#include "core/reel.h"
#include "evaluation/highlight_line.h"
#include "tests/game/settlement_fixture.h"

namespace slots::testing {
namespace {

class WinPresentationTest : public SettlementTest {
protected:
    int DrawnCopies() const {
        int n = 0;
        for (auto& c : m->hightlines) n += c.get() != nullptr;
        return n;
    }
};

TEST_F(WinPresentationTest, WinLabelsShowTheRoundedWinAndHideZero) {
    StartMachine();
    m->SetWin(1234567.6);
    EXPECT_EQ(Label(m->winLabel), "1,234,568");
    EXPECT_EQ(Label(m->winLabelShow), "1,234,568");
    m->SetWin(0);
    EXPECT_EQ(Label(m->winLabel), "0");
    EXPECT_EQ(Label(m->winLabelShow), "");
    m->ShowWin();
    EXPECT_EQ(Triggers("Canvas/MainGame/WinPanel", "Open"), 0) << "nothing to replay";
}

TEST_F(WinPresentationTest, AllLinesAreDrawnAfterOneSecondWithTheirCellsFramedForFive) {
    StartMachine();
    SetPays(E, {0, 0, 4, 0, 0});
    // Payline 4 pays three E: reel 1 bottom, reel 2 middle, reel 3 top.
    const double e2 = SpinOnto(Rows({A, Bs, E, D, A}, {C, E, C, F, F}, {E, F, A, Bs, C}));
    RunTo(e2);
    ASSERT_EQ(m->bingoList, (std::vector<int>{4}));
    RunTo(e2 + 0.99);
    EXPECT_EQ(DrawnCopies(), 0);
    engine.sound.plays.clear();
    RunTo(e2 + 1.0);
    EXPECT_EQ(DrawnCopies(), 1);
    EXPECT_EQ(SoundsNamed("cash"), 1);
    SymbolCell* paid = m->reels[0]->items[4];  // reel 1, bottom row: the E that starts payline 4
    EXPECT_TRUE(paid->choiceObject->activeSelf());
    RunTo(e2 + 5.99);
    EXPECT_TRUE(paid->choiceObject->activeSelf());
    RunTo(e2 + 6.0);
    EXPECT_FALSE(paid->choiceObject->activeSelf());
    engine.Advance(0.01);
    EXPECT_EQ(DrawnCopies(), 0) << "the drawings go at 6 s";
    EXPECT_FALSE(m->isHighlight);
}

TEST_F(WinPresentationTest, BoostedLinesShowOneByOneEveryHalfSecond) {
    StartMachine();
    SetPays(A, {0, 2, 5, 20, 100});
    m->payTable->settingPays[A].soundCash = platform::GetClip("long_cash", 3.0f);
    m->indexRandom = A;
    m->totalFreeSpins = 5;
    m->activePaylines = 3;
    m->SetLine();
    // A fills reels 1 and 2: the three straight lines pay 2 each.
    const double start = engine.time();
    m->forcedResult = Rows({A, A, C, D, E}, {C, D, E, F, C}, {D, E, F, C, D});
    m->isInput = true;
    m->Spin();
    const double eval = start + 1.35 + 1.0 + 4 * 0.25 + 0.25;
    RunTo(eval);
    ASSERT_TRUE(m->keepCheck);
    ASSERT_EQ(m->bingoList.size(), 3u);
    EXPECT_TRUE(m->highlightLine->lineRenderers[0]->enabled());
    EXPECT_EQ(SoundsNamed("long_cash", eval, eval), 1);
    RunTo(eval + 1.0);
    EXPECT_EQ(SoundsNamed("long_cash", eval + 0.1, eval + 1.0), 0) << "a clip over 2 s plays with the first line only";
    EXPECT_TRUE(m->isHighlight);
    RunTo(eval + 1.5);
    EXPECT_FALSE(m->isHighlight);
    EXPECT_FALSE(m->highlightLine->lineRenderers[0]->enabled());
}

TEST_F(WinPresentationTest, TheWildSoundPlaysOnceASpin) {
    StartMachine();
    // The wild on reel 2's middle row pays on paylines 0 (C W C) and 3 is not used: lines 0 and 7.
    const double eval = SpinOnto(Rows({A, C, C, D, E}, {C, W, C, F, A}, {E, F, A, Bs, C}));
    RunTo(eval + 1.0);
    ASSERT_GE(m->bingoList.size(), 2u);
    EXPECT_EQ(SoundsNamed("feature_wild"), 1);
}

}  // namespace
}  // namespace slots::testing
