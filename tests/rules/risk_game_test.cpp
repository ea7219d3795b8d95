// The risk game: its judgement, and a fair double-up on the win.
#include <gtest/gtest.h>

#include <vector>

#include "rules/risk_game.h"

namespace slots::rules {
namespace {

constexpr double W = 450'000;

TEST(RiskGame, BetsAreJudgedByColourOrSuit) {
    struct Case {
        const char* text;
        std::array<int, 4> multiplier;  // for Diamonds, Hearts, Spades, Clubs
    } cases[] = {
        {"red", {2, 2, 0, 0}},      {"black", {0, 0, 2, 2}},  {"diamonds", {4, 0, 0, 0}},
        {"hearts", {0, 4, 0, 0}},   {"spade", {0, 0, 4, 0}},  {"clubs", {0, 0, 0, 4}},
    };
    for (const Case& c : cases) {
        const auto bet = ParseRiskBet(c.text);
        ASSERT_TRUE(bet) << c.text;
        for (int suit = 0; suit < 4; ++suit)
            EXPECT_EQ(RiskMultiplier(*bet, static_cast<Suit>(suit)), c.multiplier[static_cast<std::size_t>(suit)])
                << c.text << " on suit " << suit;
    }
    for (const char* text : {"", "Red", "spades", "green"}) EXPECT_FALSE(ParseRiskBet(text)) << text;
}

// The balance change of a whole gamble: a sequence of right (true) and wrong guesses, then a
// collect unless the gamble ended by itself.
struct Played {
    double credit = 0;
    double shown = 0;
    bool endedByItself = false;
};
Played Play(RiskBet bet, const std::vector<bool>& guesses) {
    // A card of each kind: the first suit the bet wins on, and one it loses on.
    Suit right = Suit::Diamonds, wrong = Suit::Diamonds;
    for (int s = 3; s >= 0; --s) (RiskMultiplier(bet, static_cast<Suit>(s)) > 0 ? right : wrong) = static_cast<Suit>(s);
    RiskGamble gamble(W);
    for (bool guess : guesses) {
        gamble.Deal();
        const auto j = gamble.Judge(bet, guess ? right : wrong);
        if (j.payout) return {j.payout->credit, j.payout->shownWin, true};
    }
    const auto p = gamble.Collect();
    if (!p) return {0, W, false};  // nothing to settle: the win stands as it is shown
    return {p->credit, p->shownWin, false};
}

TEST(RiskGame, ADoubleUpIsAFairGambleOnTheWin) {
    const RiskBet kinds[] = {RiskBet::Red, RiskBet::Black, RiskBet::Diamonds, RiskBet::Hearts, RiskBet::Spades, RiskBet::Clubs};
    for (RiskBet bet : kinds) {
        const double m = bet == RiskBet::Red || bet == RiskBet::Black ? 2 : 4;
        struct Case {
            const char* what;
            std::vector<bool> guesses;
            double credit, shown;
            bool endedByItself;
        } cases[] = {
            {"collect before any bet", {}, 0, W, false},
            {"right, collect", {true}, (m - 1) * W, m * W, false},
            {"right, wrong", {true, false}, -W, 0, true},
            {"wrong", {false}, -W, 0, true},
            {"three right, collect", {true, true, true}, (m * m * m - 1) * W, m * m * m * W, false},
            {"six right collect by themselves", {true, true, true, true, true, true},
             (m * m * m * m * m * m - 1) * W, m * m * m * m * m * m * W, true},
        };
        for (const Case& c : cases) {
            const Played p = Play(bet, c.guesses);
            EXPECT_EQ(p.credit, c.credit) << c.what << ", multiplier " << m;
            EXPECT_EQ(p.shown, c.shown) << c.what;
            EXPECT_EQ(p.endedByItself, c.endedByItself) << c.what;
            EXPECT_EQ(W + p.credit, p.shown) << "the player holds what is shown: " << c.what;
        }
        // One bet, then collect, over a deck with every suit alike: no gain to expect.
        double gain = 0;
        for (int s = 0; s < 4; ++s) {
            RiskGamble gamble(W);
            gamble.Deal();
            const auto j = gamble.Judge(bet, static_cast<Suit>(s));
            gain += j.payout ? j.payout->credit : gamble.Collect()->credit;
        }
        EXPECT_EQ(gain, 0) << "multiplier " << m;
    }
}

TEST(RiskGame, ACardDealtCountsButABetOfNoKindChangesNothing) {
    EXPECT_FALSE(RiskGamble(W).Collect()) << "before any bet there is nothing to settle";
    RiskGamble gamble(W);
    gamble.Deal();
    const auto j = gamble.Judge(std::nullopt, Suit::Hearts);
    EXPECT_FALSE(j.judged);
    EXPECT_FALSE(j.payout);
    EXPECT_EQ(gamble.pot(), W);
    EXPECT_EQ(gamble.bets(), 1);
    for (int i = 0; i < 4; ++i) {
        gamble.Deal();
        gamble.Judge(RiskBet::Red, Suit::Hearts);
    }
    gamble.Deal();
    const auto sixth = gamble.Judge(RiskBet::Red, Suit::Hearts);
    ASSERT_TRUE(sixth.payout) << "the sixth bet collects, the one of no kind counted";
    EXPECT_EQ(sixth.payout->credit, 31 * W);
}

}  // namespace
}  // namespace slots::rules
