// The risk card game: the deck, bets, the deal, the pot, collecting and the history row. The
// win W at stake is already in the balance: a collect leaves the player holding the pot, a loss
// takes W back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "content/cards.h"
#include "content/machine_content.h"
#include "features/item_poker.h"
#include "features/poker_controller.h"
#include "tests/game/feature_fixture.h"
#include "screens/scene_find.h"

namespace slots::testing {
namespace {

// Plays the risk card game in a started machine scene and checks the money after each way a round
// can go. SetUp offers a win of 1,000, records the balance and opens the game, so a RiskTest
// begins with that win at stake. A test then queues the deck position of the wanted card, bets,
// advances the two seconds of the deal and reads the pot, balance, label and sounds. The queue has
// to be filled before the bet, or the deal draws a card the test did not choose. The last tests
// cover suit names and reading a deck.
class RiskTest : public FeatureTest {
protected:
    void SetUp() override {
        StartMachine("Game");
        poker = FindInScene<PokerController>();
        ASSERT_NE(poker, nullptr);
        OfferWin(1000);
        before = m->money;
        Click("butRisk");
        ASSERT_TRUE(m->inRisk);
    }
    // As a paid spin that won `w` and started nothing else leaves the machine (W is already in
    // the balance); the risk button's own rules are tested with real spins elsewhere.
    void OfferWin(double w) {
        m->SetWin(w);
        m->plainSettlement = true;
        engine.Advance(1.0 / 60);  // a frame: the button shows what it takes
    }
    // Gives the position in `pokers`, which is the number a queued draw must hold to deal that
    // card. An unknown name fails the test but still returns 0, so the run goes on with the first
    // card.
    int IndexOf(const std::string& card) const {
        for (std::size_t i = 0; i < poker->pokers.size(); ++i)
            if (poker->pokers[i].sprite->path == "Cards/" + card) return static_cast<int>(i);
        ADD_FAILURE() << card;
        return 0;
    }
    // Bets with the button and deals `card`; the deal takes 2 s.
    void Deal(const std::string& card, const std::string& button) {
        engine.random.QueueInt(IndexOf(card));
        Click(button);
        // The bet is judged when the card lands, so the new pot or the loss is already settled
        // when this returns.
        Advance(2.0);
    }
    int Closes() const { return Triggers("Canvas/RiskScreen", "Hide"); }

    PokerController* poker = nullptr;
    // The balance after the win was offered and before the game opened. It already counts the
    // 1,000, so a lost round ends at `before` - 1,000.
    double before = 0;
};

TEST_F(RiskTest, OneRightColourThenCollectLeavesThePotInTheBalanceAndShowsIt) {
    Deal("Hearts7", "BetRed");
    EXPECT_EQ(poker->gamble.pot(), 2000);
    EXPECT_EQ(m->money, before) << "nothing is paid until collect";
    EXPECT_TRUE(m->inRisk);
    Click("Collect");
    EXPECT_EQ(m->money, before + 1000) << "the player holds the pot of 2,000 instead of the win of 1,000";
    EXPECT_EQ(Label(m->winLabel), "2,000");
    EXPECT_FALSE(m->inRisk);
    EXPECT_FALSE(m->riskBackground->activeSelf());
    EXPECT_EQ(Closes(), 1);
    EXPECT_EQ(poker->gamble.bets(), 0);
    EXPECT_EQ(poker->gamble.pot(), 0);
    EXPECT_EQ(Plays("card_win"), 1);
}

TEST_F(RiskTest, EveryBetIsAFairGambleOnTheWinInTheBalance) {
    // For each bet and each way a gamble goes, the balance changes by 0, by the pot less W, or
    // by -W, exactly: the player ends up holding the pot, or nothing of the win.
    const double w = 850'000;
    const struct {
        const char* button;
        const char* right;
        const char* wrong;
        double x;
    } bets[] = {{"BetRed", "Hearts7", "ClubsK", 2},     {"BetBlack", "Clubs10", "HeartsA", 2},
                {"BetDiamonds", "DiamondsJ", "Hearts3", 4}, {"BetHearts", "Hearts9", "Spades9", 4},
                {"BetSpade", "Spades4", "Clubs4", 4},      {"BetClubs", "Clubs5", "Diamonds5", 4}};
    // Six right guesses need no collect, because the sixth closes the game by itself, and a wrong
    // guess closes it too. The other ways have to click.
    const struct {
        const char* name;
        int right;  // right guesses in a row
        bool wrongAfter, collect;
    } ways[] = {{"collect before any bet", 0, false, true},
                {"right then collect", 1, false, true},
                {"right then wrong", 1, true, false},
                {"three right then collect", 3, false, true},
                {"six right", 6, false, false}};
    for (auto bet : bets)
        for (auto way : ways) {
            // SetUp has already opened a game on 1,000. Collecting without a bet ends it at no
            // cost, so the first round can offer its own win; later rounds should find the game
            // closed.
            if (m->inRisk) Click("Collect");
            OfferWin(w);
            Click("butRisk");
            ASSERT_TRUE(m->inRisk) << bet.button << ", " << way.name;
            // Read after the game opens, so the difference below holds only what this round did.
            const double money = m->money;
            for (int i = 0; i < way.right; ++i) Deal(bet.right, bet.button);
            if (way.wrongAfter) Deal(bet.wrong, bet.button);
            if (way.collect) Click("Collect");
            EXPECT_FALSE(m->inRisk) << bet.button << ", " << way.name;
            // Each right guess multiplies the pot by x. Three right colours give 850,000 * 8 =
            // 6,800,000, a change of 5,950,000; six right suits give 850,000 * 4,096 =
            // 3,481,600,000, more than a 32-bit int holds. Doubles keep these whole numbers
            // exactly, which is why the checks can use plain equality. With no bet the power is 1
            // and the change is 0.
            const double pot = w * std::pow(bet.x, way.right);
            // A wrong guess costs W and not the pot: the doubled or quadrupled amount was never
            // added to the balance, so there is nothing more to take back.
            const double change = way.wrongAfter ? -w : pot - w;
            EXPECT_EQ(m->money - money, change) << bet.button << ", " << way.name;
            EXPECT_EQ(m->lastWin, way.wrongAfter ? 0 : pot) << "the win shown is the pot: " << bet.button << ", " << way.name;
        }
}

// A right suit pays four times, and the second bet stakes the whole pot: 1,000 to 4,000 to 16,000.
TEST_F(RiskTest, TwoRightSuitsMakeAPotOfSixteenTimesTheWin) {
    Deal("Hearts7", "BetHearts");
    EXPECT_EQ(poker->gamble.pot(), 4000);
    Deal("SpadesQ", "BetSpade");
    EXPECT_EQ(poker->gamble.pot(), 16'000);
    EXPECT_EQ(poker->gamble.bets(), 2);
}

TEST_F(RiskTest, EveryBetWinsOnlyOnItsCards) {
    const struct {
        const char* button;
        const char* card;
        bool right;
    } cases[] = {{"BetRed", "Diamonds2", true},     {"BetRed", "ClubsK", false},     {"BetBlack", "Clubs10", true},
                 {"BetBlack", "HeartsA", false},    {"BetDiamonds", "DiamondsJ", true}, {"BetDiamonds", "Hearts3", false},
                 {"BetHearts", "Hearts9", true},    {"BetHearts", "Spades9", false}, {"BetSpade", "Spades4", true},
                 {"BetSpade", "Clubs4", false},     {"BetClubs", "Clubs5", true},    {"BetClubs", "Diamonds5", false}};
    for (auto c : cases) {
        OfferWin(1000);
        // Only the first case finds the game open, from SetUp. Each case ends closed, by the
        // collect or by the wrong guess, so the later ones must click their way in again.
        if (!m->inRisk) Click("butRisk");
        const double money = m->money;
        Deal(c.card, c.button);
        // A colour covers half the deck and doubles the pot; a suit covers a quarter and pays four
        // times. After a collect the balance therefore rises by 1,000 or 3,000, the pot less the
        // win already held.
        const bool colour = std::string(c.button) == "BetRed" || std::string(c.button) == "BetBlack";
        if (c.right) {
            EXPECT_EQ(poker->gamble.pot(), colour ? 2000 : 4000) << c.button << " " << c.card;
            Click("Collect");
            EXPECT_EQ(m->money, money + (colour ? 1000 : 3000));
        } else {
            EXPECT_EQ(m->money, money - 1000) << c.button << " " << c.card;
            EXPECT_FALSE(m->inRisk);
        }
    }
}

TEST_F(RiskTest, AWrongGuessAfterThreeRightOnesTakesTheSpinWinBackAndShowsZero) {
    Deal("Hearts7", "BetRed");
    Deal("SpadesQ", "BetBlack");
    Deal("Diamonds2", "BetDiamonds");
    // Two colours and a suit: 1,000 to 2,000 to 4,000 to 16,000. The wrong guess that follows
    // still lowers the balance by just 1,000.
    EXPECT_EQ(poker->gamble.pot(), 16'000);
    Deal("Hearts7", "BetClubs");
    EXPECT_EQ(m->money, before - 1000);
    EXPECT_EQ(Label(m->winLabel), "0");
    EXPECT_EQ(Label(m->winLabelShow), "");
    EXPECT_FALSE(m->inRisk);
    EXPECT_EQ(Closes(), 1);
    EXPECT_EQ(poker->gamble.bets(), 0);
    EXPECT_EQ(poker->gamble.pot(), 0);
    EXPECT_EQ(Plays("card_win"), 3);
    EXPECT_EQ(Plays("card_lose"), 1);
}

TEST_F(RiskTest, TheSixthRightGuessPaysOutAndClosesByItself) {
    for (int i = 0; i < 5; ++i) Deal("Hearts7", "BetRed");
    // Five doublings make 32,000 and the game is still open, so the limit is reached by the sixth
    // guess and not before.
    EXPECT_EQ(poker->gamble.pot(), 32'000);
    EXPECT_TRUE(m->inRisk);
    EXPECT_EQ(Closes(), 0);
    // The last deal is written out by hand instead of through Deal, so that the clock can stop
    // just short of the landing and show that nothing is settled early.
    engine.random.QueueInt(IndexOf("Hearts7"));
    Click("BetRed");
    Advance(1.99);
    EXPECT_TRUE(m->inRisk) << "judged when the card lands";
    Advance(0.01);
    // The pot is 64,000 and 1,000 of it was in the balance from the start, hence 63,000.
    EXPECT_EQ(m->money, before + 63'000);
    EXPECT_EQ(Label(m->winLabel), "64,000");
    EXPECT_FALSE(m->inRisk);
    EXPECT_EQ(Closes(), 1);
    EXPECT_EQ(poker->gamble.bets(), 0);
    // Betting has to be open again after the automatic close, or the next risk game could not take
    // a bet.
    EXPECT_TRUE(poker->allowBet);
}

TEST_F(RiskTest, CollectPressedDuringADealChangesNothing) {
    engine.random.QueueInt(IndexOf("Hearts7"));
    Click("BetRed");
    Advance(1.0);
    Click("Collect");
    EXPECT_EQ(m->money, before);
    EXPECT_TRUE(m->inRisk);
    EXPECT_EQ(Closes(), 0);
    // A bet is counted when it is placed, not when its card is judged, so the count is already 1
    // in the middle of the deal.
    EXPECT_EQ(poker->gamble.bets(), 1);
    // Calls the closing step directly, without the button in front of it. With one bet placed and
    // the card still under way, it must leave the game open too.
    poker->ResetTimes();
    EXPECT_TRUE(m->inRisk);
    Advance(1.0);
    EXPECT_EQ(poker->gamble.pot(), 2000) << "the deal is judged as usual";
    Click("Collect");
    EXPECT_EQ(m->money, before + 1000);
}

TEST_F(RiskTest, ABetDuringADealIsIgnored) {
    engine.random.QueueInt(IndexOf("Hearts7"));
    Click("BetRed");
    Advance(0.5);
    Click("BetBlack");
    EXPECT_EQ(poker->gamble.bets(), 1);
    EXPECT_EQ(poker->typeBet, "red");
    // Completes the two seconds of the first bet. The pot being ready now shows that the second
    // click did not restart the deal, and Hearts7 winning shows that red was judged, since black
    // would have lost.
    Advance(1.5);
    EXPECT_EQ(poker->gamble.pot(), 2000);
}

// With no bet the pot equals the win, so the collect settles a difference of 0 and the win shown
// stays.
TEST_F(RiskTest, CollectingBeforeAnyBetChangesNothing) {
    Click("Collect");
    EXPECT_EQ(m->money, before);
    EXPECT_EQ(Label(m->winLabel), "1,000") << "the win is still the spin's";
    EXPECT_EQ(m->lastWin, 1000);
    EXPECT_FALSE(m->inRisk);
}

TEST_F(RiskTest, TheRowShowsTheFiveNewestCardsOldestFirst) {
    // Bets outside the six deal cards that neither win nor lose.
    const char* dealt[] = {"Clubs2", "Clubs3", "Clubs4", "Clubs5", "Clubs6", "Clubs7", "Clubs8"};
    std::vector<platform::Ref<platform::GameObject>> objects;
    for (const char* card : dealt) {
        engine.random.QueueInt(IndexOf(card));
        poker->BetPoker("none");
        // Each deal puts a new object in `curP`, so the references are gathered here. A reference
        // tests false once its object is destroyed, which is how the end of the test tells dropped
        // cards from kept ones.
        objects.emplace_back(poker->curP);
        Advance(2.0);
    }
    Advance(1.0);  // the row's slide and the drop of the pushed-out cards
    EXPECT_EQ(poker->gamble.bets(), 7);
    EXPECT_EQ(poker->gamble.pot(), 1000) << "the pot is still the win put at stake";
    EXPECT_EQ(m->money, before);
    ASSERT_EQ(poker->cards.size(), 5u);
    ASSERT_EQ(poker->points.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        auto* item = poker->cards[i]->gameObject->GetComponent<ItemPoker>();
        // Seven cards were dealt and five stay, so the row starts at the third: place 0 shows
        // Clubs4 and place 4 shows Clubs8.
        EXPECT_EQ(item->image->sprite->path, std::string("Cards/") + dealt[i + 2]) << i;
        const platform::Vec3 at = poker->cards[i]->position(), slot = poker->points[i]->position();
        EXPECT_NEAR(at.x, slot.x, 1e-3) << i;
        EXPECT_NEAR(at.y, slot.y, 1e-3) << i;
    }
    // Leaving the row must destroy the card objects, not just hide them, or they would pile up
    // through a long game.
    EXPECT_FALSE(objects[0]);
    EXPECT_FALSE(objects[1]);
    EXPECT_TRUE(objects[2]);
    // After more than five bets ResetTimes closes the game as collect does.
    poker->ResetTimes();
    EXPECT_FALSE(m->inRisk);
    EXPECT_EQ(poker->gamble.bets(), 0);
    EXPECT_EQ(m->money, before);
}

TEST_F(RiskTest, ADealtCardShowsTheBackUntilItIsTurned) {
    engine.random.QueueInt(IndexOf("HeartsQ"));
    Click("BetRed");
    auto* item = poker->curP->GetComponent<ItemPoker>();
    ASSERT_NE(item->image, nullptr);
    ASSERT_TRUE(item->image->sprite);
    EXPECT_EQ(item->image->sprite->path, "Cards/FaceDown");
    // This step and the next stop on either side of 1 s, which places the turn halfway through the
    // two-second deal.
    Advance(0.99);
    EXPECT_EQ(item->image->sprite->path, "Cards/FaceDown");
    Advance(0.02);
    EXPECT_EQ(item->image->sprite->path, "Cards/HeartsQ");
    EXPECT_EQ(item->image->gameObject(), poker->curP) << "the copy shows on its own picture";
}

TEST_F(RiskTest, TheDeckHoldsFiftyTwoFacesThirteenOfEachSuitAndTheBack) {
    ASSERT_EQ(poker->pokers.size(), 52u);
    ASSERT_TRUE(poker->faceDown);
    EXPECT_EQ(poker->faceDown->path, "Cards/FaceDown");
    int suits[4] = {};
    // The suit serves as an index into four counters, so the enum values have to stay within 0 to
    // 3.
    for (auto& card : poker->pokers) ++suits[static_cast<int>(card.suit)];
    for (int n : suits) EXPECT_EQ(n, 13);
    EXPECT_EQ(content::CardNames().size(), 53u);
}

// ---- the deck's names ------------------------------------------------------------------------

TEST(RiskDeckTest, SuitsComeFromCaseSensitiveWordsAndTheLastWordWins) {
    // "Last" means last in the order of checking, not last in the name: HeartsClubs and
    // ClubsHearts both give Clubs. A name with no matching word, such as Joker or the lower-case
    // hearts7, falls back to Diamonds.
    const struct {
        const char* name;
        rules::Suit suit;
    } cases[] = {{"Hearts7", rules::Suit::Hearts},        {"SpadesQ", rules::Suit::Spades},
                 {"Clubs10", rules::Suit::Clubs},         {"DiamondsA", rules::Suit::Diamonds},
                 {"HeartsClubs", rules::Suit::Clubs},     {"ClubsHearts", rules::Suit::Clubs},
                 {"DiamondsHearts", rules::Suit::Hearts}, {"SpadeHearts", rules::Suit::Spades},
                 {"hearts7", rules::Suit::Diamonds},      {"Joker", rules::Suit::Diamonds}};
    for (auto c : cases) EXPECT_EQ(SuitOf(c.name), c.suit) << c.name;
}

// SuitOf settles a name with two suit words by its checking order and gives Diamonds to a name
// with none, both without an error. This keeps the real deck clear of either case.
TEST(RiskDeckTest, EveryFaceNameCarriesExactlyOneSuitWord) {
    for (const std::string& name : content::CardFaceNames()) {
        int words = 0;
        for (const char* w : {"Diamonds", "Hearts", "Spade", "Clubs"}) words += name.find(w) != std::string::npos;
        EXPECT_EQ(words, 1) << name;
        EXPECT_EQ(name.find("FaceDown"), std::string::npos);
    }
}

TEST_F(FeatureTest, TheDeckIsReadFromItsFolderWithTheBackSetApart) {
    // HeartsClubs is registered first but expected second, because the deck follows the order of
    // names and '2' sorts before 'C'. Both backs must stay out of the faces, which leaves two
    // cards.
    for (const char* p : {"TestDeck/HeartsClubs", "TestDeck/Hearts2", "TestDeck/BlueFaceDown", "TestDeck/RedFaceDown"})
        platform::RegisterResource(p);
    platform::Engine::RegisterScene("DeckScene", [](platform::Scene& s) {
        // The folder is set after the component is added, so the deck must not be read before the
        // scene has finished building.
        auto* c = s.CreateObject("Risk")->AddComponent<PokerController>();
        c->pokerPath = "TestDeck/";
    });
    ASSERT_TRUE(engine.StartScene("DeckScene"));
    auto* c = FindInScene<PokerController>();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->pokers.size(), 2u);
    EXPECT_EQ(c->pokers[0].sprite->path, "TestDeck/Hearts2");
    EXPECT_EQ(c->pokers[0].suit, rules::Suit::Hearts);
    EXPECT_EQ(c->pokers[1].sprite->path, "TestDeck/HeartsClubs");
    EXPECT_EQ(c->pokers[1].suit, rules::Suit::Clubs);
    EXPECT_EQ(c->faceDown->path, "TestDeck/RedFaceDown") << "a later back replaces an earlier one";
}

TEST(RiskDeckTest, ADeckWithoutFacesIsRefusedNamingItsFolder) {
    // One face next to the back is enough to pass. The loop below tries no names at all and a back
    // alone, and both count as empty.
    EXPECT_NO_THROW(content::CheckCardDeck({"FaceDown", "Hearts2"}, "Cards/"));
    for (const auto& names : {std::vector<std::string>{}, std::vector<std::string>{"FaceDown"}}) {
        try {
            content::CheckCardDeck(names, "Cards/");
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "accepted a deck of " << names.size();
        } catch (const content::ContentError& e) {
            EXPECT_NE(std::string(e.what()).find("Cards/"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("empty"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace slots::testing
