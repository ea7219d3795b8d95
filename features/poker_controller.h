#pragma once
// The risk game: a double-up gamble on the last win W, which is already in the balance. The
// first bet puts W in the pot; each bet deals a card from the deck; a right colour doubles the
// pot, a right suit quadruples it, a wrong guess loses it (W goes back out of the balance).
// Collect leaves the player holding the pot (the pot less W is credited); the sixth right guess
// in a row collects by itself. A fair gamble: every bet gains nothing on average. The five
// newest cards stay in a row.
#include <optional>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/routine.h"
#include "platform/sound.h"
#include "platform/sprite.h"
#include "rules/risk_game.h"

namespace slots {

class SlotMachine;

// One card face.
struct Poker {
    rules::Suit suit = rules::Suit::Diamonds;
    platform::SpriteRef sprite;
};

// The suit of a card picture by the words in its name (case-sensitive, later words win):
// "Diamonds", "Hearts", "Spade", "Clubs"; a name with none of them is Diamonds.
rules::Suit SuitOf(const std::string& name);

class PokerController : public platform::Behaviour<PokerController> {
public:
    // Handed over by the scene builder: the machine whose win is gambled; may be absent.
    SlotMachine* machine = nullptr;
    std::string pokerPath = "Cards/";  // resource folder of the card pictures
    platform::SpriteRef faceDown;       // the back ("FaceDown" in its name)
    std::vector<Poker> pokers;          // the deck, in the folder's order
    platform::Transform* startPos = nullptr;  // where a new card appears (and its parent)
    platform::Transform* endPos = nullptr;    // the history row: children are its slots
    platform::GameObject* itemPoker = nullptr;  // card template (carries ItemPoker)
    std::vector<platform::Transform*> cards;    // history, oldest first
    std::vector<platform::Transform*> points;   // history slots
    std::vector<platform::ClipRef> audioClips;  // 0: a right guess, 1: a wrong one
    bool allowBet = true;  // false while a card is dealt
    std::string typeBet;
    platform::GameObject* curP = nullptr;  // the card being dealt
    platform::GameObject* payOutEffect = nullptr;  // optional: told "ShowMotion" when a won pot is paid
    // The gamble under way on the win W (rules/risk_game.h): its pot and the cards dealt; a
    // fresh one, with nothing at stake, before its first bet.
    rules::RiskGamble gamble;

    // Loads the deck once, when the controller is created.
    void Awake() override;
    // Takes the history slots from endPos.
    void Start() override;

    // A bet on "red", "black", "diamonds", "hearts", "spade" or "clubs"; ignored while a card
    // is being dealt (any other text deals a card that neither wins nor loses).
    void BetPoker(const std::string& type);
    // Collect: the balance comes to hold the pot instead of W, the pot is shown as the win, and
    // the screen closes (before any bet nothing changes). Ignored while a card is being dealt.
    void Close();
    // Closes as Close does, only after more than five bets. Ignored while a card is dealt.
    void ResetTimes();
    // The card drawn by the last deal (-1 before any), for tests and QA.
    int lastCard = -1;
    // The gamble the machine saved before a restart goes on: its stake, pot and cards dealt,
    // and a card decided then is dealt again for the same bet (the same card, the same result).
    void Resume();

    bool OnMessage(std::string_view name, const platform::MessageArg& arg) override;

private:
    // Deals a card for the bet in typeBet: decided now and saved before it is turned
    // (`decided`: the card a restart deals again, already counted and saved).
    void InitPoker(int decided = -1);
    void SaveGamble(int card);
    int dealt_ = -1;  // the card being dealt, decided as it was bet on
    platform::Routine MoveThenFlipPoker();
    void FlipCompleted();
    void MovePoker();
    void Win(const rules::RiskGamble::Judgement& judged);
    void Lose(const rules::RiskGamble::Judgement& judged);
    // Settles the gamble (nothing to settle before its first bet) and closes the screen.
    void PayOut(const std::optional<rules::RiskGamble::Payout>& payout);
    void Play(std::size_t clip) const;
};

}  // namespace slots
