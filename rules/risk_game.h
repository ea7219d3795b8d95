#pragma once
// The risk game: a double-up gamble on a spin's win W, one dealt card a bet. A right colour
// doubles the pot, a right suit quadruples it; a wrong guess loses the gamble. It is a fair
// gamble on the win: collecting after right guesses with multipliers m1 ... mk leaves the
// player holding W x m1 x ... x mk of it, a wrong guess takes W back, and every bet's expected
// gain is zero.
#include <optional>
#include <string_view>

#include "rules/random_source.h"

namespace slots::rules {

enum class Suit { Diamonds = 0, Hearts = 1, Spades = 2, Clubs = 3 };

enum class RiskBet { Red, Black, Diamonds, Hearts, Spades, Clubs };

// The bet a scene control sends: "red", "black", "diamonds", "hearts", "spade" or "clubs";
// nothing for any other text (a card is dealt that neither wins nor loses).
std::optional<RiskBet> ParseRiskBet(std::string_view text);

// What a right guess multiplies the pot by: 2 for a colour, 4 for a suit; 0 for a wrong one.
int RiskMultiplier(RiskBet bet, Suit card);

// The card dealt: a uniform position in the deck.
inline int DrawCard(int deckSize, RandomSource& random) { return random.Range(0, deckSize); }

// Right guesses in a row that collect by themselves.
inline constexpr int kRiskBetsThatCollect = 6;

class RiskGamble {
public:
    // A gamble on `win`, already in the balance.
    explicit RiskGamble(double win = 0) : win_(win), pot_(win) {}
    // A gamble as it stood: `bets` cards dealt and the pot they left (a saved game resumed).
    RiskGamble(double win, double pot, int bets) : win_(win), pot_(pot), bets_(bets) {}

    // The end of a gamble: what the balance changes by, and the win shown.
    struct Payout {
        double credit = 0;
        double shownWin = 0;
    };
    struct Judgement {
        int multiplier = 0;  // 0 wrong (or a bet of no kind)
        bool judged = false; // false: the bet was of no kind and nothing changed
        std::optional<Payout> payout;  // the gamble ended: lost, or collected by the sixth bet
    };

    // A card is dealt for a bet: it counts towards the bets that collect by themselves, whether
    // or not it comes to be judged.
    void Deal() { bets_ += 1; }
    // Judges a bet (`bet` empty: of no kind) on the card just dealt.
    Judgement Judge(std::optional<RiskBet> bet, Suit card);
    // Collect: the pot less the win already in the balance is credited; the pot is shown.
    // Before any bet there is nothing to settle.
    std::optional<Payout> Collect() const {
        if (bets_ == 0) return std::nullopt;
        return Payout{pot_ - win_, pot_};
    }

    double win() const { return win_; }
    double pot() const { return pot_; }
    // Cards dealt in this gamble.
    int bets() const { return bets_; }

private:
    double win_;
    double pot_;
    int bets_ = 0;
};

}  // namespace slots::rules
