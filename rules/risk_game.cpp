/*
 * Maps bet texts to bets, scores a bet against the dealt suit and carries the pot through a
 * gamble. A right guess grows the pot without touching the balance; money moves when a payout is
 * returned.
 */
#include "rules/risk_game.h"

namespace slots::rules {

std::optional<RiskBet> ParseRiskBet(std::string_view text) {
    if (text == "red") return RiskBet::Red;
    if (text == "black") return RiskBet::Black;
    if (text == "diamonds") return RiskBet::Diamonds;
    if (text == "hearts") return RiskBet::Hearts;
    if (text == "spade") return RiskBet::Spades;
    if (text == "clubs") return RiskBet::Clubs;
    return std::nullopt;
}

int RiskMultiplier(RiskBet bet, Suit card) {
    const bool red = card == Suit::Diamonds || card == Suit::Hearts;
    switch (bet) {
        case RiskBet::Red: return red ? 2 : 0;
        case RiskBet::Black: return red ? 0 : 2;
        case RiskBet::Diamonds: return card == Suit::Diamonds ? 4 : 0;
        case RiskBet::Hearts: return card == Suit::Hearts ? 4 : 0;
        case RiskBet::Spades: return card == Suit::Spades ? 4 : 0;
        case RiskBet::Clubs: return card == Suit::Clubs ? 4 : 0;
    }
    return 0;
}

RiskGamble::Judgement RiskGamble::Judge(std::optional<RiskBet> bet, Suit card) {
    Judgement j;
    if (!bet) return j;
    j.judged = true;
    j.multiplier = RiskMultiplier(*bet, card);
    // The payout takes back the win, not the pot, because the multiplied part was never credited.
    if (j.multiplier == 0) {
        // The win, already in the balance, goes back out.
        j.payout = Payout{-win_, 0};
        pot_ = 0;
        return j;
    }
    pot_ *= j.multiplier;
    // Deal has already counted this card. A win of 100 doubled and then quadrupled makes a pot of
    // 800, and collecting it credits 700.
    if (bets_ >= kRiskBetsThatCollect) j.payout = Collect();  // never empty: a bet was made
    return j;
}

}  // namespace slots::rules
