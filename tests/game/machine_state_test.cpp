// The machine's state: start-up, line and bet controls, the balance and its display.
#include <gtest/gtest.h>

#include "tests/game/machine_fixture.h"

namespace slots::testing {
namespace {

TEST_F(MachineTest, FreshStartShowsTheDefaultBalanceAndBetAndSavesIt) {
    StartMachine();
    EXPECT_EQ(m->money, 6'000'000);
    EXPECT_EQ(m->activePaylines, 9);
    EXPECT_EQ(m->bet, 50'000);
    EXPECT_EQ(m->totalBet, 450'000);
    EXPECT_EQ(Label(m->moneyLabel), "6,000,000");
    EXPECT_EQ(Label(m->lineBetLabel), "50,000");
    EXPECT_EQ(Label(m->betLabel), "450,000");
    EXPECT_EQ(Label(m->lineLabel), "9");
    EXPECT_EQ(Label(m->winLabel), "0");
    EXPECT_EQ(Label(m->winLabelShow), "");
    EXPECT_EQ(store.GetString("mm"), "6000000");
    EXPECT_EQ(m->scatterIndex, 6);
    EXPECT_EQ(m->wildIndex, 7);
    EXPECT_EQ(m->otherIndex, 8);
    EXPECT_EQ(m->bonusIndex, 9);
    EXPECT_EQ(Triggers("Canvas/MainGame", "Show"), 1);
}

TEST_F(MachineTest, StoredBalanceIsReadAndUnreadableTextBecomesZero) {
    store.SetString("mm", "1234567.5");
    StartMachine();
    EXPECT_EQ(m->money, 1234567.5);
    EXPECT_EQ(Label(m->moneyLabel), "1,234,568");

    store.SetString("mm", "lots");
    StartMachine();
    EXPECT_EQ(m->money, 0);
    EXPECT_EQ(store.GetString("mm"), "0") << "the first SetMoney writes the 0 back";
}

TEST_F(MachineTest, LineButtonsGoDownToOneLineAndUpWrapsToOne) {
    StartMachine();
    struct Case {
        const char* button;
        int from, to;
    } cases[] = {{"MinusLine", 9, 8}, {"MinusLine", 3, 2}, {"MinusLine", 2, 1}, {"MinusLine", 1, 1},
                 {"PlusLine", 9, 1}, {"PlusLine", 1, 2}, {"PlusLine", 5, 6}};
    for (auto& c : cases) {
        m->activePaylines = c.from;
        Click(c.button);
        EXPECT_EQ(m->activePaylines, c.to) << c.button << " from " << c.from;
        EXPECT_EQ(Label(m->lineLabel), std::to_string(c.to));
        EXPECT_EQ(m->totalBet, m->bet * c.to);
    }
}

TEST_F(MachineTest, MinusBetStopsAtStepZeroPlusBetWrapsAndFallsToStepZeroWhenTheBalanceIsShort) {
    StartMachine();
    Click("MinusBet");
    EXPECT_EQ(m->betIndex, 0) << "the lowest step stays";
    EXPECT_EQ(Label(m->lineBetLabel), "50,000");
    m->SetMoney(2'000'000'000);
    m->betIndex = 10;
    m->SetBet();
    Click("MinusBet");
    EXPECT_EQ(m->betIndex, 9);
    EXPECT_EQ(Label(m->lineBetLabel), "50,000,000");
    m->betIndex = 10;
    m->SetBet();
    Click("PlusBet");
    EXPECT_EQ(m->betIndex, 0);
    Click("PlusBet");
    EXPECT_EQ(m->betIndex, 1);
    EXPECT_EQ(Label(m->betLabel), "900,000");

    // Balance below the total bet as it was before the press: back to step 0.
    m->betIndex = 4;
    m->SetBet();
    m->SetMoney(1'000'000);  // below 9 x 1,000,000
    Click("PlusBet");
    EXPECT_EQ(m->betIndex, 0);
    // Affordable before the press: the next step, even if it costs more than the balance.
    m->betIndex = 0;
    m->SetBet();
    Click("PlusBet");
    EXPECT_EQ(m->betIndex, 1);
}

TEST_F(MachineTest, MinusNeverRaisesTheTotalBetNorWhatTheNextSpinStakes) {
    StartMachine();
    // What a spin started now stakes, after its affordability step (0: it does not start), on
    // a grid that pays nothing; the spin is played out.
    const auto nextStake = [&](double money) {
        m->SetMoney(money);
        m->forcedResult.assign(15, 0);
        m->forcedResult[4] = 1;  // the second reel's middle row breaks every line of the first
        m->forcedResult[3] = m->forcedResult[5] = 1;
        const int spins = m->totalSpin;
        m->Spin();
        const double stake = m->totalSpin > spins ? m->totalBet : 0;
        engine.AdvanceByEvents(4);
        return stake;
    };
    const auto setUp = [&](int step, int lines) {
        m->betIndex = step;
        m->activePaylines = lines;
        m->SetLine();
    };
    // At the lowest step and at one line the press changes nothing.
    setUp(0, 9);
    Click("MinusBet");
    EXPECT_EQ(m->totalBet, 450'000);
    setUp(4, 1);
    Click("MinusLine");
    EXPECT_EQ(m->totalBet, 1'000'000);
    // For a balance from below one line to far above the top bet, at any step and lines: the
    // total bet shown goes down or stays, and the next spin stakes no more than was shown
    // before the press (the affordability step only ever lowers it).
    for (double money : {40'000.0, 120'000.0, 450'000.0, 19'400'000.0, 2'000'000'000.0})
        for (int step : {0, 1, 5, 10})
            for (int lines : {1, 2, 5, 9})
                for (const char* button : {"MinusBet", "MinusLine"}) {
                    setUp(step, lines);
                    m->SetMoney(money);
                    const double shown = m->totalBet;
                    Click(button);
                    EXPECT_LE(m->totalBet, shown) << button << " at step " << step << ", " << lines << " lines";
                    const double staked = nextStake(money);
                    EXPECT_LE(staked, shown) << button << " at step " << step << ", " << lines << " lines, balance " << money;
                }
}

TEST_F(MachineTest, LineAndBetButtonsDoNothingDuringFreeSpins) {
    StartMachine();
    m->totalFreeSpins = 3;
    for (const char* b : {"PlusLine", "MinusLine", "PlusBet", "MinusBet"}) Click(b);
    EXPECT_EQ(m->activePaylines, 9);
    EXPECT_EQ(m->betIndex, 0);
}

TEST_F(MachineTest, AutoBetAndAutoLineLowerTheStakeToTheBalance) {
    StartMachine();
    struct Case {
        double money;
        int betIndex, activePaylines;
        int wantIndex, wantLanes;
    } cases[] = {
        {120'000, 0, 9, 0, 2},      // 2 lines of 50,000
        {40'000, 0, 9, 0, 0},       // below one line bet: no lines at all
        {300'000, 0, 9, 0, 6},      // 6 lines
        {5'000'000, 5, 9, 3, 9},    // highest step whose next step is unaffordable: 9 x 500,000
        {850'000, 3, 9, 0, 9},      // step 1 unaffordable (900,000): step 0
    };
    for (auto& c : cases) {
        m->money = c.money;
        m->betIndex = c.betIndex;
        m->activePaylines = c.activePaylines;
        m->SetBet();
        if (m->money < m->totalBet) m->AutoBet();
        if (m->money < m->totalBet) m->AutoLine();
        EXPECT_EQ(m->betIndex, c.wantIndex) << c.money;
        EXPECT_EQ(m->activePaylines, c.wantLanes) << c.money;
        EXPECT_EQ(m->totalBet, static_cast<double>(PayData::betline[c.wantIndex]) * c.wantLanes);
    }
}

TEST_F(MachineTest, RisingBalanceCountsUpOverThreeSecondsAfterOneFallingShowsAtOnce) {
    StartMachine();
    m->SetMoney(5'000'000);
    EXPECT_EQ(Label(m->moneyLabel), "5,000,000") << "a fall shows at once";
    EXPECT_EQ(store.GetString("mm"), "5000000");

    m->SetMoney(6'200'000);
    EXPECT_EQ(store.GetString("mm"), "6200000") << "saved at once, shown by the count-up";
    engine.Advance(0.99);
    EXPECT_EQ(Label(m->moneyLabel), "5,000,000");
    engine.Advance(1.01);  // 2 s: a third of the way, out-quad
    const std::string mid = Label(m->moneyLabel);
    EXPECT_NE(mid, "5,000,000");
    EXPECT_NE(mid, "6,200,000");
    engine.Advance(1.99);
    EXPECT_NE(Label(m->moneyLabel), "6,200,000");
    engine.Advance(0.01);
    EXPECT_EQ(Label(m->moneyLabel), "6,200,000");
}

TEST_F(MachineTest, SpecialOfferOpensAtFiftyThousandOrLessUnlessSuppressed) {
    StartMachine();
    m->SetMoney(50'001);
    EXPECT_EQ(Triggers("Canvas/SpecialOffer", "Open"), 0);
    m->SetMoney(50'000);
    EXPECT_EQ(Triggers("Canvas/SpecialOffer", "Open"), 1);
    m->SetMoney(50'000);
    EXPECT_EQ(Triggers("Canvas/SpecialOffer", "Open"), 2) << "every such change opens it again";
    store.SetInt("soffer", 1);
    m->SetMoney(10);
    EXPECT_EQ(Triggers("Canvas/SpecialOffer", "Open"), 2);
}

TEST_F(MachineTest, TheLobbysBannerStaysInTheLobby) {
    content::RegisterScenes();
    ASSERT_TRUE(engine.StartScene("Lobby"));
    engine.Advance(0.1);
    ASSERT_TRUE(engine.ads.screen.banner) << "the lobby shows its banner";
    StartMachine();
    EXPECT_FALSE(engine.ads.screen.banner) << "it would cover the machine's controls";
}

TEST_F(MachineTest, SpinButtonIsClickableOnlyWhileASpinMayStart) {
    StartMachine();
    engine.Advance(0.02);
    auto* spin = Control("butSpin");
    EXPECT_TRUE(spin->interactable);
    m->inBonus = true;
    engine.Advance(0.02);
    EXPECT_FALSE(spin->interactable);
    m->inBonus = false;
    m->isInput = false;
    engine.Advance(0.02);
    EXPECT_FALSE(spin->interactable);
}

}  // namespace
}  // namespace slots::testing
