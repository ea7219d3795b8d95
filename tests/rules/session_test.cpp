// A machine's session: a spin decided whole at its start, its settlement, the feature games,
// all without a scene.
#include <gtest/gtest.h>

#include "rules/result_rules.h"
#include "rules/session.h"
#include "scripted_random.h"
#include "table.h"

namespace slots::rules {
namespace {

using namespace testing;

// Plays whole spins on a Session and a Wallet with scripted draws. Spin decides the outcome and
// keeps it in flight; Settle then books the credits and starts what was won, be it free spins, the
// booster or a feature game. A feature game is opened, played and ended through the same session,
// which refuses spins meanwhile. Where a test needs a certain win, it hands Spin the finished
// grid. Amounts rest on a line bet of 50,000 and nine lines, 450,000 in all, unless the balance
// pays for fewer.
constexpr ExperienceCurve kCurve{390'000, 1.15f};

// Gives each test a fresh session and wallet. Play runs one spin from start to settlement, so it
// needs a session with no spin in flight and no feature game open.
class SessionTest : public ::testing::Test {
protected:
    SymbolTable table = MachineTable();
    // Declared after the table because members are built in order and the session is made from it.
    Session session{table, kCurve};
    // A balance of 10,000,000 and 500 spins counted, past the generous first hundred, so a flag
    // draw picks at most one line of the permission table.
    Wallet wallet{10'000'000, 500, {}};

    // A spin whose reels show `grid` after the rules, settled.
    SettleResult Play(const Grid& grid, float flags = 0.5f) {
        ScriptedRandom random;
        random.Floats({flags});
        // The braces hold an optional forced roll and an optional grid as it stands after the
        // rules; giving the second fixes what is priced.
        const SpinStart start = session.Spin(wallet, random, {std::nullopt, grid});
        EXPECT_TRUE(start.started);
        return session.Settle(wallet, random, 1.0);
    }
};

TEST_F(SessionTest, ASpinDrawsItsFlagsThenEachReelsRowsAndRulesInStoppingOrder) {
    // The same draws, made by hand: the flags, then per reel three roll draws and the rules.
    ScriptedRandom byHand(7);
    // Has to come before session.Spin, which raises the spin count: the flags are drawn for the
    // count of 500, not 501.
    const Permissions p = DrawPermissions(wallet.spinCount(), 0, false, byHand);
    ResultRules rules(table, p);
    Grid rolled{}, ruled{};
    for (int reel = 0; reel < kReels; ++reel) {
        // Three rolls and then the reel's own rules, before the next reel rolls. The rules may
        // draw replacements, so rolling all fifteen cells first would shift every later draw.
        for (int& cell : rolled[static_cast<std::size_t>(reel)]) cell = DrawRollSymbol(reel, table.size(), byHand);
        ruled[static_cast<std::size_t>(reel)] = rolled[static_cast<std::size_t>(reel)];
        rules.StopReel(reel, ruled, -1, byHand);
    }

    ScriptedRandom random(7);
    const SpinStart start = session.Spin(wallet, random);
    ASSERT_TRUE(start.started);
    const SpinOutcome& o = *session.inFlight();
    EXPECT_EQ(o.permissions, p);
    EXPECT_EQ(o.rolled, rolled);
    EXPECT_EQ(o.ruled, ruled);
    // Without a boost symbol nothing spreads, so the grid that is priced is the one the rules
    // left.
    EXPECT_EQ(o.priced, ruled);
    EXPECT_EQ(random.draws(), byHand.draws()) << "nothing else draws";
    EXPECT_EQ(o.settlement.stake, 450'000);
    // The wallet's share comes at once: the spin count, the experience; the stake waits.
    EXPECT_EQ(start.spinCountBefore, 500);
    EXPECT_EQ(wallet.spinCount(), 501);
    EXPECT_EQ(start.jackpotContribution, 45'000);
    EXPECT_EQ(wallet.level().total, 45'000);
    EXPECT_EQ(wallet.balance(), 10'000'000);

    // A forced roll still makes the roll's draws, so what comes after is drawn as before.
    Session forced(table, kCurve);
    // A second wallet at 500 spins, since the first spin has moved the fixture's to 501 and its
    // session still has that spin in flight.
    Wallet w2{10'000'000, 500, {}};
    ScriptedRandom again(7);
    // Only the roll is forced, so the rules still run on it and must reach the same grid with the
    // same number of draws.
    forced.Spin(w2, again, {rolled, std::nullopt});
    EXPECT_EQ(forced.inFlight()->ruled, ruled);
    EXPECT_EQ(again.draws(), byHand.draws());
}

TEST_F(SessionTest, ASpinThatCannotStartSaysWhy) {
    struct Case {
        double balance;
        int freeSpins;  // left before the spin
        bool started, offerDue;
        // A bet ends with its number of lines: 200,000 pays for four line bets of 50,000, so nine
        // lines come down to four, and 40,000 does not pay for one.
        Bet bet;  // the bet it plays (or would)
    } cases[] = {
        {10'000'000, 0, true, false, {0, 9}},
        {200'000, 0, true, false, {0, 4}},  // four line bets paid: four lines
        {40'000, 0, false, true, {0, 0}},   // not one line bet, below the offer's limit
        {0, 3, true, false, {0, 9}},        // a free spin plays at any balance
    };
    for (const Case& c : cases) {
        Session s(table, kCurve);
        Wallet w(c.balance, 500, {});
        if (c.freeSpins > 0) {
            // Free spins come from a settlement: three scatters on a paid spin.
            Wallet rich(10'000'000, 500, {});
            ScriptedRandom r;
            // The series is won on a separate rich wallet, so the wallet under test keeps its
            // balance of 0 and its spin can only start as a free one.
            s.Spin(rich, r, {std::nullopt, Rows({S, A, S, C, S}, {C, D, E, F, A}, {E, F, A, Bs, C})});
            s.Settle(rich, r);
        }
        ScriptedRandom random;
        const SpinStart start = s.Spin(w, random);
        EXPECT_EQ(start.started, c.started) << c.balance;
        EXPECT_EQ(start.offerDue, c.offerDue) << c.balance;
        EXPECT_EQ(start.stake.bet, c.bet) << c.balance;
    }
    // Nothing starts over a spin in flight.
    ScriptedRandom random;
    ASSERT_TRUE(session.Spin(wallet, random).started);
    EXPECT_TRUE(session.Spin(wallet, random).refused);
    // Only the first of the two calls counted as a spin; the refused one left the wallet alone.
    EXPECT_EQ(wallet.spinCount(), 501);
}

TEST_F(SessionTest, TheSettlementCreditsTheSpinAndStartsWhatItWon) {
    const Grid line = Rows({A, A, A, D, E}, {C, D, E, F, A}, {E, F, A, Bs, C});  // A x3 on the top line: 5
    const Grid twoScatters = Rows({S, Bs, S, D, E}, {C, D, E, F, A}, {E, F, A, Bs, C});
    const Grid threeScatters = Rows({S, Bs, S, D, S}, {C, D, E, F, A}, {E, F, A, Bs, C});
    const Grid other = Rows({O, Bs, C, D, E}, {C, D, E, F, A}, {E, F, A, Bs, C});
    const Grid bonus = Rows({B, Bs, B, D, B}, {C, D, E, F, A}, {E, F, A, Bs, C});
    struct Case {
        const char* what;
        Grid grid;
        // The stake of 450,000 comes off in every case. Three A pay 5 line bets, 250,000, and two
        // scatters pay 900,000, twice the total bet. Three scatters, the other symbol and the
        // bonus symbols add no credits here.
        double balanceAfter;
        int freeSpins;
        bool firstAward, booster, bonusGame, risk;
    } cases[] = {
        {"nothing", Blank(), 10'000'000 - 450'000, 0, false, false, false, false},
        {"a line", line, 10'000'000 - 450'000 + 250'000, 0, false, false, false, true},
        {"two scatters", twoScatters, 10'000'000 - 450'000 + 900'000, 0, false, false, false, true},
        {"three scatters", threeScatters, 10'000'000 - 450'000, 10, true, false, false, false},
        {"the other symbol", other, 10'000'000 - 450'000, 0, false, true, false, false},
        {"three bonus symbols", bonus, 10'000'000 - 450'000, 0, false, false, true, false},
    };
    for (const Case& c : cases) {
        Session s(table, kCurve);
        Wallet w(10'000'000, 500, {});
        ScriptedRandom random;
        ASSERT_TRUE(s.Spin(w, random, {std::nullopt, c.grid}).started);
        // Spin has drawn flags and rolls by now, so the settlement's own draws are counted from
        // here.
        const int drawsBefore = random.draws();
        const SettleResult r = s.Settle(w, random, 3.0);
        EXPECT_TRUE(r.settled) << c.what;
        EXPECT_EQ(w.balance(), c.balanceAfter) << c.what;
        // The ledger must always explain the balance: the starting amount plus every entry gives
        // what the wallet holds.
        EXPECT_EQ(w.ledger().start + w.ledger().Sum(), w.balance()) << c.what;
        EXPECT_EQ(r.credits.front().cause, CreditCause::Stake) << c.what;
        EXPECT_EQ(s.freeSpinsLeft(), c.freeSpins) << c.what;
        EXPECT_EQ(r.firstAward, c.firstAward) << c.what;
        EXPECT_EQ(random.draws() - drawsBefore, c.firstAward ? 1 : 0) << c.what << ": the boost symbol, and nothing else";
        EXPECT_EQ(s.boostSymbol() >= 0, c.firstAward) << c.what;
        EXPECT_EQ(r.boosterStarted, c.booster) << c.what;
        EXPECT_EQ(s.boosterRunning(), c.booster) << c.what;
        EXPECT_EQ(r.bonusGame, c.bonusGame) << c.what;
        // The settlement only marks the bonus game as pending; it starts when the chests or the
        // wheel are opened.
        EXPECT_EQ(s.feature(), c.bonusGame ? Session::Feature::BonusPending : Session::Feature::None) << c.what;
        EXPECT_EQ(r.riskOffered, c.risk) << c.what;
        EXPECT_EQ(s.inFlight(), nullptr);
        // Settling clears the spin in flight, so a second call finds nothing and books nothing.
        EXPECT_FALSE(s.Settle(w, random).settled) << "a spin settles once";
    }
}

TEST_F(SessionTest, AFreeSpinSeriesKeepsItsBetAndAddsUpItsWins) {
    ScriptedRandom award;
    session.Spin(wallet, award, {std::nullopt, Rows({S, Bs, S, D, S}, {C, D, E, F, A}, {E, F, A, Bs, C})});
    // Queued after Spin, whose roll draws would otherwise use up the 0.
    award.Ints({0});  // the settlement's one draw, the boost symbol: A
    session.Settle(wallet, award);
    ASSERT_EQ(session.freeSpinsLeft(), 10);
    ASSERT_EQ(session.boostSymbol(), A);
    // Both calls must have no effect while free spins are left, or the series would go on at
    // another stake than the one that won it.
    session.RaiseBet(wallet.balance());
    session.LowerLines();
    EXPECT_EQ(session.bet(), (Bet{0, 9})) << "a series plays at the bet it was won with";
    // Taken after the paid spin was settled, so its stake is already off and the series can be
    // measured by itself.
    const double before = wallet.balance();
    // Spins without A on enough reels to spread: lines priced plainly.
    const Grid blank = Rows({Bs, C, D, E, F}, {D, E, F, Bs, C}, {F, Bs, C, D, E});
    const Grid line = Rows({Bs, Bs, Bs, D, E}, {C, D, E, F, C}, {E, F, C, Bs, C});
    double won = 0;
    for (int spin = 0; spin < 10; ++spin) {
        // The one win falls on the fifth of ten spins, so the series total reported at the last
        // spin must have been carried over the blank spins in between.
        const SettleResult r = Play(spin == 4 ? line : blank);
        // Holds for blank spins too: the line win entry comes first even when nothing was won.
        EXPECT_EQ(r.credits.front().cause, CreditCause::LineWin) << "a free spin takes no stake";
        if (spin == 4) won = r.credits.front().delta();
        EXPECT_EQ(r.seriesEnded, spin == 9);
        if (spin == 9) {
            EXPECT_EQ(r.seriesWin, won);
        }
    }
    EXPECT_GT(won, 0);
    EXPECT_EQ(wallet.balance(), before + won);
    EXPECT_EQ(session.freeSpinsLeft(), 0);
    EXPECT_EQ(session.boostSymbol(), -1) << "the boost symbol ends with the series";
}

TEST_F(SessionTest, TheBoosterRunsItsGameTimeAndTakesTheOtherSymbolAway) {
    Play(Rows({O, Bs, C, D, E}, {C, D, E, F, A}, {E, F, A, Bs, C}));
    ASSERT_TRUE(session.boosterRunning());
    ScriptedRandom random;
    random.Floats({0.2f});  // on a counted spin, the flags that allow the other symbol
    const SpinStart boosted = session.Spin(wallet, random);
    EXPECT_TRUE(boosted.boosted);
    EXPECT_FALSE(session.inFlight()->permissions.otherSymbol);
    // A tenth of the 450,000 total bet is 45,000, doubled by the running booster.
    EXPECT_EQ(boosted.experience, 2 * 45'000);
    session.Settle(wallet, random);
    // Only Elapse uses up the booster's time, not the spin played above. One second short of the
    // full time it still runs, and the next second ends it.
    session.Elapse(kBoosterSeconds - 1);
    EXPECT_TRUE(session.boosterRunning());
    session.Elapse(1);
    EXPECT_FALSE(session.boosterRunning());
}

TEST_F(SessionTest, FeatureGamesCreditAsTheyGoAndHoldTheMachine) {
    // Chests: two prizes, then an empty one.
    Play(Rows({B, Bs, B, D, B}, {C, D, E, F, A}, {E, F, A, Bs, C}));
    // Five chests for three picks, so the game ends on the empty chest and not on the last one.
    ASSERT_TRUE(session.OpenChests(5));
    ScriptedRandom random;
    EXPECT_TRUE(session.Spin(wallet, random).refused) << "no spin under a feature game";
    const double before = wallet.balance();
    // Read in pairs, chance then amount: 0.5 and 0.0 give the lowest prize, 0.9 and 1.0 the
    // highest. The final 0.1 is below the empty chance and takes no second draw.
    random.Floats({0.5f, 0.0f, 0.9f, 1.0f, 0.1f});
    // The picks are made from left to right, as the declarators of one declaration are evaluated
    // in order, so each gets its own part of the queue.
    const Session::ChestPick first = session.PickChest(wallet, random), second = session.PickChest(wallet, random),
                             empty = session.PickChest(wallet, random);
    EXPECT_EQ(first.prize, 50'000);
    EXPECT_EQ(second.prize, 450'000);
    EXPECT_EQ(empty.prize, 0);
    EXPECT_TRUE(empty.opened.ended);
    EXPECT_FALSE(empty.credit);
    EXPECT_EQ(wallet.balance(), before + 500'000);
    EXPECT_EQ(session.lastWin(), 500'000);
    EXPECT_FALSE(session.PickChest(wallet, random).picked);
    // The ended chest game still holds the machine until it is closed, and the next Play needs a
    // spin to start.
    session.CloseFeature();

    // The wheel: its segment, credited.
    Play(Rows({B, Bs, B, D, B}, {C, D, E, F, A}, {E, F, A, Bs, C}));
    ASSERT_TRUE(session.OpenWheel());
    const int prizes[] = {100, 200, 300};
    // The queued 1 picks the segment, counted from 0, so the prize is the second one, 200.
    random.Ints({1}).Floats({0.01f});
    const Session::WheelTurn turn = session.TurnWheel(wallet, prizes, random);
    EXPECT_EQ(turn.segment, 1);
    EXPECT_EQ(turn.credit->delta(), 200);
    session.CloseFeature();

    // The risk game on a line win: a right colour doubles the pot, the collect credits it.
    const SettleResult line = Play(Rows({A, A, A, D, E}, {C, D, E, F, A}, {E, F, A, Bs, C}));
    ASSERT_TRUE(line.riskOffered);
    ASSERT_TRUE(session.OpenRisk());
    const double held = wallet.balance();
    random.Ints({3});
    EXPECT_EQ(session.DealRiskCard(52, random).card, 3);
    // The suit is given by the caller and not taken from the card dealt above. Hearts is red, so
    // the pot goes from 250,000 to 500,000.
    EXPECT_EQ(session.JudgeRisk(RiskBet::Red, Suit::Hearts, wallet).judgement.multiplier, 2);
    const Session::RiskResult collected = session.CollectRisk(wallet);
    // Only the gain is credited, 500,000 - 250,000, because the settlement has paid the line win
    // already; the last win shows the whole pot.
    EXPECT_EQ(collected.credit->delta(), 250'000);
    EXPECT_EQ(wallet.balance(), held + 250'000);
    EXPECT_EQ(session.lastWin(), 500'000);
    // Collecting ends the risk game by itself, with no CloseFeature as after the chests and the
    // wheel.
    EXPECT_EQ(session.feature(), Session::Feature::None);
    EXPECT_FALSE(session.OpenRisk()) << "one gamble a win";

    // A wrong guess takes the win back.
    Play(Rows({A, A, A, D, E}, {C, D, E, F, A}, {E, F, A, Bs, C}));
    ASSERT_TRUE(session.OpenRisk());
    const double kept = wallet.balance();
    session.DealRiskCard(52, random);
    const Session::RiskResult lost = session.JudgeRisk(RiskBet::Black, Suit::Hearts, wallet);
    // Black loses on hearts, and since the line win of 250,000 is already in the balance, the loss
    // is booked as a negative credit. The gamble is over at once, with nothing to collect.
    EXPECT_EQ(lost.credit->delta(), -250'000);
    EXPECT_EQ(wallet.balance(), kept - 250'000);
    EXPECT_EQ(session.feature(), Session::Feature::None);
}

}  // namespace
}  // namespace slots::rules
