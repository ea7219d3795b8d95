// Faults found by playing the game through as a player would, each pinned down where the player
// met it: a big-win panel that never closed, a broke player with no way on, a series that could
// not be played, an overstated series total, a boost symbol read at two moments, the coin shower
// on every rise, and a risk button that looked clickable and refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/reel.h"
#include "features/credit_offer.h"
#include "platform/animator.h"
#include "platform/http_fake.h"
#include "tests/game/settlement_fixture.h"

namespace slots::testing {
namespace {

class PlaythroughTest : public SettlementTest {
protected:
    bool Shown(const std::string& name) const {
        const platform::GameObject* o = engine.scene()->FindObject(name);
        EXPECT_NE(o, nullptr) << name;
        return o && o->activeInHierarchy();
    }
    // Four Sevens on the middle line, priced to a big win of 12,000,000 at bet step 0.
    std::vector<int> BigWinGrid() {
        SetPays(F, {0, 2, 25, 240, 500});
        return Rows({A, Bs, C, D, E}, {F, F, F, F, A}, {E, A, A, Bs, C});
    }
    // Three A on the top line: 5 line bets, 250,000.
    static std::vector<int> SmallWin() { return Rows({A, A, A, D, E}, {C, D, E, F, A}, {E, F, A, Bs, C}); }
    double Credited(MoneyCause cause) const { return m->ledger.totals[static_cast<std::size_t>(cause)]; }
};

// ---- the big-win panel ----------------------------------------------------------------------

TEST_F(PlaythroughTest, TheBigWinPanelShowsForItsCountUpAndIsGoneBeforeTheNextAutomaticSpin) {
    for (bool seriesTotal : {false, true}) {
        StartMachine();
        m->isAuto = true;
        std::vector<int> grid = BigWinGrid();
        if (seriesTotal) {
            // The last free spin of a series: the panel counts the series' total.
            m->totalFreeSpins = 1;
            m->totalFeeWin = 3'000'000;
            grid = SmallWin();
        }
        const int spins = m->totalSpin;
        const double eval = SpinOnto(grid);
        RunTo(eval + 0.99);
        EXPECT_FALSE(Shown("BigWin")) << seriesTotal;
        for (double t : {1.5, 2.0, 4.0, 6.0, 6.99}) {
            RunTo(eval + t);
            EXPECT_TRUE(Shown("BigWin")) << "during the count-up, at " << t << " s; series total " << seriesTotal;
        }
        EXPECT_EQ(Label(m->bigWinLabel), seriesTotal ? "3,250,000" : "12,000,000");
        EXPECT_FALSE(m->RiskOffered()) << "no risk game while the panel shows";
        RunTo(eval + 7.99);
        EXPECT_FALSE(Shown("BigWin")) << "closed by its own animation at the hand-back; series total " << seriesTotal;
        EXPECT_EQ(m->totalSpin, spins + 1);
        RunTo(eval + 8.0);
        EXPECT_EQ(m->totalSpin, spins + 2) << "the next automatic spin, under no panel";
    }
}

TEST_F(PlaythroughTest, APressOnTheBigWinPanelJumpsTheCountAndClosesItAndTheHandBackKeepsItsTime) {
    StartMachine();
    m->isAuto = true;
    const double eval = SpinOnto(BigWinGrid());
    RunTo(eval + 3.0);
    ASSERT_NE(Label(m->bigWinLabel), "12,000,000");
    const double money = m->money;
    Click("BigWin");
    EXPECT_EQ(Label(m->bigWinLabel), "12,000,000") << "the count jumps to its end";
    RunTo(eval + 3.3);
    EXPECT_FALSE(Shown("BigWin"));
    EXPECT_EQ(Label(m->bigWinLabel), "12,000,000") << "and stays there while the count runs out unseen";
    EXPECT_EQ(m->money, money) << "the panel touches no credits";
    RunTo(eval + 7.99);
    EXPECT_EQ(m->totalSpin, 1);
    RunTo(eval + 8.0);
    EXPECT_EQ(m->totalSpin, 2) << "the hand-back stayed where it was scheduled";
}

TEST_F(PlaythroughTest, ASpinStartedByHandClosesTheBigWinPanel) {
    StartMachine();
    const double eval = SpinOnto(BigWinGrid());
    RunTo(eval + 2.5);
    ASSERT_TRUE(Shown("BigWin"));
    m->forcedResult = Blank();
    Click("butSpin");
    ASSERT_EQ(m->totalSpin, 2);
    RunTo(eval + 2.8);
    EXPECT_FALSE(Shown("BigWin"));
}

// ---- a broke player -------------------------------------------------------------------------

TEST_F(PlaythroughTest, ABrokePlayerTakesTheOfferOncePlaysOnAndIsRefusedASecondWithinTheHour) {
    constexpr std::int64_t kNewYear = 1'767'225'600;
    engine.SetWallClock(kNewYear);
    store.SetString("mm", "30000");  // below the smallest total bet of 50,000
    StartMachine();
    engine.Advance(0.5);
    ASSERT_TRUE(Shown("SpecialOffer"));
    Click("butSpin");
    EXPECT_EQ(m->totalSpin, 0) << "nothing can spin";
    EXPECT_EQ(m->activePaylines, 0);
    EXPECT_EQ(Label(engine.scene()->FindObject("OfferAmount")->GetComponent<platform::Text>()), "6,000,000 FREE CREDITS");
    ASSERT_TRUE(Control("ClaimOffer")->Accepts());
    Click("ClaimOffer");
    EXPECT_EQ(m->money, 6'030'000);
    EXPECT_EQ(Credited(MoneyCause::Offer), 6'000'000);
    EXPECT_EQ(store.GetInt(CreditOffer::kClaimedKey), kNewYear) << "the claim's time is stored";
    EXPECT_EQ(store.GetString("mm"), "6030000");
    EXPECT_EQ(m->activePaylines, 9) << "the lines the empty balance took come back";
    Click("ClaimOffer");
    EXPECT_EQ(Credited(MoneyCause::Offer), 6'000'000) << "credited once";

    RunTo(SpinOnto(Blank()) + 1.1);
    EXPECT_EQ(m->money, 6'030'000 - 450'000) << "the player plays on";

    // Broke again ten minutes later: the offer shows when the next one is due and refuses.
    engine.SetWallClock(kNewYear + 600);
    m->SetMoney(20'000);
    engine.Advance(0.5);
    ASSERT_TRUE(Shown("SpecialOffer"));
    EXPECT_FALSE(Control("ClaimOffer")->Accepts());
    Control("ClaimOffer")->interactable = true;  // even a click that gets through
    Click("ClaimOffer");
    EXPECT_EQ(m->money, 20'000);
    EXPECT_EQ(Label(engine.scene()->FindObject("OfferWait")->GetComponent<platform::Text>()),
              "NEXT FREE CREDITS IN 50:00");
    // An hour after the first claim it is due again.
    engine.SetWallClock(kNewYear + 3'600);
    engine.Advance(0.1);
    ASSERT_TRUE(Control("ClaimOffer")->Accepts());
    Click("ClaimOffer");
    EXPECT_EQ(m->money, 6'020'000);
    EXPECT_EQ(Credited(MoneyCause::Offer), 12'000'000);
}

// ---- free spins won with the last credits ---------------------------------------------------

TEST_F(PlaythroughTest, TheLastCreditsWinAFreeSpinSeriesThatIsPlayedToItsEndAndCredited) {
    store.SetString("mm", "450000");  // exactly the total bet
    StartMachine();
    const double eval = SpinOnto(Rows({S, A, C, S, E}, {C, D, E, F, S}, {E, F, A, Bs, C}));
    RunTo(eval);
    ASSERT_EQ(m->money, 0);
    ASSERT_EQ(m->totalFreeSpins, 10);
    // Every free spin of the series shows three A on the top line.
    for (int guard = 0; guard < 4000 && (m->totalFreeSpins > 0 || !m->isInput); ++guard) {
        if (m->forcedResult.empty()) m->forcedRoll = m->forcedResult = SmallWin();
        engine.Advance(0.1);
    }
    RunTo(engine.time() + 10);
    EXPECT_EQ(m->totalFreeSpins, 0);
    EXPECT_EQ(m->totalSpin, 11) << "the winning spin and its ten free spins";
    EXPECT_EQ(m->activePaylines, 9) << "played at the lines it was won with";
    EXPECT_EQ(m->betIndex, 0);
    EXPECT_EQ(m->ledger.counts[static_cast<std::size_t>(MoneyCause::LineWin)], 10);
    EXPECT_GT(Credited(MoneyCause::LineWin), 0);
    EXPECT_EQ(m->money, Credited(MoneyCause::LineWin)) << "the balance holds what the series paid";
}

// ---- the series total -----------------------------------------------------------------------

TEST_F(PlaythroughTest, ASeriesTotalWithALineWinTwoScattersAndAJackpotIsWhatTheSeriesCredited) {
    // The server answers the jackpot win of the first free spin with 2,000,000.
    auto fake = std::make_unique<platform::FakeHttpTransport>();
    fake->table["/SLOTs/PHP/jackpot.php"] = {"2000000"};
    engine.http.SetTransport(std::move(fake));
    StartMachine();
    SetPays(D, {0, 0, 6, 0, 0});  // three D: 300,000
    m->totalFreeSpins = 2;
    m->indexRandom = -1;
    const double seriesFrom = engine.time();
    // A line win of 300,000 and exactly two scatters (900,000), then a last spin of 250,000.
    const double first = SpinOnto(Rows({S, A, C, S, E}, {D, D, D, A, C}, {E, F, A, Bs, C}));
    RunTo(first);
    m->SendJackpot(0, true);  // as five wilds would have reported it
    RunTo(first + 1.0);
    ASSERT_EQ(Credited(MoneyCause::Jackpot), 2'000'000);
    m->indexRandom = -1;
    const double eval = SpinOnto(SmallWin());
    RunTo(eval + 6.0);
    double credited = 0;
    for (const CreditsLedger::Entry& e : m->ledger.entries)
        if (e.t >= seriesFrom && e.t <= eval + 1e-9) credited += e.delta;
    EXPECT_EQ(credited, 3'450'000);
    EXPECT_EQ(Label(m->bigWinLabel), "3,450,000") << "the total is what the series credited";
}

// ---- the boost symbol -----------------------------------------------------------------------

TEST_F(PlaythroughTest, AFreeSpinStartedDuringTheShuffleIsPricedWithTheSymbolTheAwardDrew) {
    StartMachine();
    const double award = SpinOnto(Rows({S, A, C, S, E}, {C, D, E, F, S}, {E, F, A, Bs, C}));
    RunTo(award);
    // The settlement drew the boost symbol; the shuffle only shows faces until it lands on it
    // (at 3.0, 3.25, ... 6.0 s after the award).
    const int boost = m->indexRandom;
    ASSERT_GE(boost, 0);
    // A free spin started by hand at 1.5 s lands at 2.85 s and spreads from 3.85 s, while the
    // faces still shuffle: the boost symbol once on each of reels 1 to 3, none on 4 and 5.
    RunTo(award + 1.5);
    ASSERT_TRUE(m->isInput);
    std::vector<int> others;
    for (int s : {A, Bs, C, D, E, F})
        if (s != boost) others.push_back(s);
    std::vector<int> grid(15);
    for (int reel = 0; reel < 5; ++reel)
        for (int row = 0; row < 3; ++row)
            grid[static_cast<std::size_t>(reel * 3 + row)] =
                reel < 3 && row == 1 ? boost : others[static_cast<std::size_t>((reel * 3 + row) % 5)];
    m->forcedRoll = m->forcedResult = grid;
    Click("butSpin");
    ASSERT_EQ(m->totalSpin, 2);
    RunTo(award + 3.8);
    EXPECT_EQ(m->indexRandom, boost) << "the faces do not change the boost symbol";
    RunTo(award + 6.5);
    ASSERT_TRUE(m->keepCheck) << "the spin expanded";
    EXPECT_EQ(m->boostOfSpin, boost);
    for (int reel = 0; reel < 3; ++reel)
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(m->reels[static_cast<std::size_t>(reel)]->items[static_cast<std::size_t>(2 + row)]->GetSymbol(), boost)
                << "reel " << reel + 1 << " is filled";
    ASSERT_FALSE(m->typeList.empty()) << "lines of the spread symbol pay";
    for (int priced : m->typeList) EXPECT_EQ(priced, boost) << "priced with the symbol that was spread";
    EXPECT_GT(m->lastWin, 0);
    EXPECT_EQ(m->indexRandom, boost) << "the shuffle landed on it";
}

// ---- the coin effects -----------------------------------------------------------------------

TEST_F(PlaythroughTest, AnOrdinaryWinFliesCoinsAndOnlyTheBigWinStartsTheShower) {
    StartMachine();
    const char* shower = "Canvas/Features/CoinShower";
    RunTo(SpinOnto(SmallWin()) + 2.0);
    EXPECT_EQ(SoundsNamed("coin_fly"), 1) << "the coin flight on the rise";
    EXPECT_EQ(Triggers(shower, "CoinDrop"), 0) << "no shower on an ordinary line win";
    EXPECT_FALSE(Shown("CoinTitle"));
    const double eval = SpinOnto(BigWinGrid());
    RunTo(eval + 1.5);
    EXPECT_EQ(Triggers(shower, "CoinDrop"), 1) << "the shower comes with the big-win panel";
    EXPECT_TRUE(Shown("CoinTitle"));
}

// ---- the risk button ------------------------------------------------------------------------

TEST_F(PlaythroughTest, TheRiskButtonWorksRightAfterAPlainWinAndRefusesWhereItWouldHarm) {
    // Each settlement is met 0.1 s after it ends; a paying line on the top row in every case.
    const struct {
        const char* what;
        std::vector<int> grid;
        int freeSpinsBefore;
        bool opens;
    } cases[] = {
        {"a line win that started nothing else", SmallWin(), 0, true},
        {"no win", Blank(), 0, false},
        {"during free spins", SmallWin(), 3, false},
        {"the series total of the last free spin", SmallWin(), 1, false},
        {"free spins won", Rows({A, A, A, S, E}, {S, D, E, F, S}, {E, F, A, Bs, C}), 0, false},
        {"a bonus won", Rows({A, A, A, D, E}, {Bn, D, Bn, F, Bn}, {E, F, A, Bs, C}), 0, false},
        {"a booster started", Rows({A, A, A, D, E}, {C, D, O, F, A}, {E, F, A, Bs, C}), 0, false},
        {"a jackpot", Rows({A, A, A, D, E}, {W, W, W, W, W}, {E, F, A, Bs, C}), 0, false},
        {"a big win on show", {}, 0, false},
    };
    for (const auto& c : cases) {
        StartMachine();
        m->totalFreeSpins = c.freeSpinsBefore;
        m->indexRandom = -1;
        const double eval = SpinOnto(c.grid.empty() ? BigWinGrid() : c.grid);
        RunTo(eval + 0.1);
        ASSERT_EQ(m->lastWin > 0, std::string(c.what) != "no win") << c.what;
        EXPECT_EQ(Control("butRisk")->interactable, c.opens) << "shown as it works: " << c.what;
        Control("butRisk")->interactable = true;  // even a click that gets through
        Click("butRisk");
        EXPECT_EQ(m->inRisk, c.opens) << c.what;
    }
}

}  // namespace
}  // namespace slots::testing
