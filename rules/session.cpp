/*
 * Runs the game's state from bet to spin to feature, with money and counters kept in the caller's
 * Wallet. Spin decides the whole result at once and holds it in spin_; Settle later books the
 * stake and wins and updates free spins, boost, booster and offers. A bonus game or an accepted
 * risk offer then occupies feature_, which blocks further spins until CloseFeature. Outcome draws
 * come from the source passed in, so their order is part of the result.
 */
#include "rules/session.h"

#include "rules/bonus_wheel.h"
#include "rules/boost.h"
#include "rules/jackpot.h"
#include "rules/permissions.h"
#include "rules/result_rules.h"

namespace slots::rules {

// Copies the saved fields alone: a spin in flight, an open feature and a risk offer stay as they
// are.
void Session::Restore(const State& state) {
    bet_ = state.bet;
    freeSpinsLeft_ = state.freeSpinsLeft;
    seriesWin_ = state.seriesWin;
    boostSymbol_ = state.boostSymbol;
    boosterLeft_ = state.boosterLeft;
    autoMode_ = state.autoMode;
    lastWin_ = state.lastWin;
}

// ---- the bet -------------------------------------------------------------------------------

Bet Session::RaiseBet(double balance) {
    // The bet is locked while free spins remain, so a series plays at the bet it was won with.
    if (freeSpinsLeft_ <= 0) bet_.step = RaisedBetStep(bet_.step, balance, bet_.totalBet());
    return bet_;
}

Bet Session::LowerBet() {
    if (freeSpinsLeft_ <= 0) bet_.step = LoweredBetStep(bet_.step);
    return bet_;
}

Bet Session::RaiseLines() {
    if (freeSpinsLeft_ <= 0) bet_.paylines = RaisedPaylines(bet_.paylines);
    return bet_;
}

Bet Session::LowerLines() {
    if (freeSpinsLeft_ <= 0) bet_.paylines = LoweredPaylines(bet_.paylines);
    return bet_;
}

bool Session::SetBet(Bet bet) {
    // A rejected bet changes nothing; steps run from 0 to kBetSteps - 1 and paylines from 0 to
    // kPaylines.
    if (freeSpinsLeft_ > 0 || bet.step < 0 || bet.step >= kBetSteps || bet.paylines < 0 || bet.paylines > kPaylines)
        return false;
    bet_ = bet;
    return true;
}

// ---- the spin --------------------------------------------------------------------------------

SpinStart Session::Spin(Wallet& wallet, RandomSource& outcome, const SpinForcing& forcing) {
    SpinStart start;
    // Refusal comes before any draw, so it leaves the outcome stream where it was.
    if (inFlight_ || feature_ != Feature::None || !table_) {
        start.refused = true;
        return start;
    }
    const bool freeSpin = freeSpinsLeft_ > 0;
    start.stake = BetForSpin(bet_, wallet.balance(), freeSpin);
    // Stored even when the spin does not start, so the session keeps the bet that BetForSpin
    // settled on.
    bet_ = start.stake.bet;
    if (!start.stake.spins) {
        start.offerDue = !freeSpin && wallet.balance() <= kSpecialOfferLimit;
        return start;
    }
    start.started = true;
    riskOffered_ = false;
    start.boosted = boosterRunning();

    SpinOutcome& o = spin_;
    inFlight_ = true;
    o.bet = bet_;
    o.freeSpin = freeSpin;
    // The spin count is read before CountSpin below, and freeSpinsLeft_ still includes this spin
    // because Settle is what takes it off.
    o.permissions = DrawPermissions(wallet.spinCount(), freeSpinsLeft_, start.boosted, outcome);
    // Reel by reel, as the reels stop: the rows each stops on from its roll, then the rules.
    ResultRules rules(*table_, o.permissions);
    for (int reel = 0; reel < kReels; ++reel) {
        auto& rolled = o.rolled[static_cast<std::size_t>(reel)];
        for (int& cell : rolled) cell = DrawRollSymbol(reel, table_->size(), outcome);
        // The symbols are drawn even when forced ones replace them, so this step uses the same
        // draws either way. Forced rolls still pass through the rules.
        if (forcing.rolled) rolled = (*forcing.rolled)[static_cast<std::size_t>(reel)];
        o.ruled[static_cast<std::size_t>(reel)] = rolled;
        rules.StopReel(reel, o.ruled, boostSymbol_, outcome, o.stopCues[static_cast<std::size_t>(reel)]);
        // Set before the next reel stops, so that reel's rules see the forced symbols.
        if (forcing.ruled) o.ruled[static_cast<std::size_t>(reel)] = (*forcing.ruled)[static_cast<std::size_t>(reel)];
    }
    PlanBoostExpansion(o.ruled, boostSymbol_, *table_, o.expansion);
    o.priced = o.expansion.applies ? Expanded(o.ruled, o.expansion) : o.ruled;
    const int expansionAward = o.expansion.applies && o.expansion.freeSpinAward ? kFreeSpinsAward : 0;
    // The expansion's award is added by hand because freeSpinsLeft_ receives it only in
    // Session::Settle; pricing must already see the count it will have there.
    rules::Settle(o.priced, *table_, {bet_, freeSpinsLeft_ + expansionAward, o.expansion.applies, o.expansion.symbol},
                  o.settlement);

    const double totalBet = bet_.totalBet();
    start.jackpotContribution = JackpotContribution(totalBet);
    start.experience = SpinExperience(totalBet, start.boosted);
    start.levelsGained = wallet.GainExperience(start.experience, curve_);
    start.spinCountBefore = wallet.CountSpin();
    return start;
}

void Session::AddWin(double win) {
    // A free-spin series adds up every win shown while spins are left, the last one apart.
    if (freeSpinsLeft_ >= 1) seriesWin_ += win;
    lastWin_ = win;
}

SettleResult Session::Settle(Wallet& wallet, RandomSource& outcome, double t) {
    SettleResult r;
    if (!inFlight_) return r;
    r.settled = true;
    // (Read in place: nothing below starts another spin.)
    const SpinOutcome& o = spin_;
    // Cleared first, so a second call returns unsettled and credits nothing twice.
    inFlight_ = false;
    const Settlement& s = o.settlement;
    r.expansionAward = o.expansion.applies && o.expansion.freeSpinAward ? kFreeSpinsAward : 0;
    freeSpinsLeft_ += r.expansionAward;

    if (!s.freeSpin) r.credits.push_back(wallet.Credit(-s.stake, CreditCause::Stake, t));
    else freeSpinsLeft_ -= 1;
    r.seriesEnded = s.seriesEnded;
    // Comes after the free spin is taken off: the last spin of a series finds none left, so its
    // win stays in lastWin_ and is added to the total below.
    AddWin(s.lineWin);
    r.credits.push_back(wallet.Credit(s.lineWin, CreditCause::LineWin, t));
    if (s.freeSpinsAwarded > 0) {
        r.freeSpinsAwarded = s.freeSpinsAwarded;
        freeSpinsLeft_ += s.freeSpinsAwarded;
        // Won afresh (not on top of spins left): the boost symbol is drawn.
        if (freeSpinsLeft_ <= kFreeSpinsAward) {
            r.firstAward = true;
            boostSymbol_ = DrawBoostSymbol(*table_, outcome);
        }
    } else if (s.twoScatterAward > 0) {
        // The win shown grows by the award; only the award is new to the series' total.
        const double before = lastWin_;
        AddWin(lastWin_ + s.twoScatterAward);
        // With a series total of 100, a line win of 50 and an award of 20, the two AddWin calls
        // make 150 and then 220; taking off 50 leaves 170.
        if (freeSpinsLeft_ >= 1) seriesWin_ -= before;
        r.credits.push_back(wallet.Credit(s.twoScatterAward, CreditCause::TwoScatter, t));
    }
    // Free spins won on the closing spin keep the series total and a boost symbol alive.
    if (r.seriesEnded && freeSpinsLeft_ <= 0) {
        // The boost symbol ends with the series; the total shows the last win on top.
        r.seriesWin = lastWin_ + seriesWin_;
        seriesWin_ = 0;
        boostSymbol_ = -1;
    }
    r.boostSymbol = boostSymbol_;
    if (s.booster && features_.booster) {
        r.boosterStarted = true;
        // Set rather than added: a booster won while one runs restarts the clock.
        boosterLeft_ = kBoosterSeconds;
    }
    if (s.bonusGame && features_.bonusGame) {
        r.bonusGame = true;
        feature_ = Feature::BonusPending;
    }
    r.jackpot = s.jackpot;
    // Offered after a winning paid spin that led to nothing else; lastWin_ already includes a
    // two-scatter award.
    r.riskOffered = !s.freeSpin && s.census.scatters < 3 && !r.bonusGame && !r.boosterStarted && !s.jackpot &&
                    lastWin_ > 0 && freeSpinsLeft_ <= 0;
    riskOffered_ = r.riskOffered;
    return r;
}

// ---- game time -------------------------------------------------------------------------------

void Session::Elapse(double seconds) {
    if (boosterLeft_ > 0) boosterLeft_ = boosterLeft_ > seconds ? boosterLeft_ - seconds : 0;
}

// ---- features ----------------------------------------------------------------------------------

bool Session::OpenChests(int chests) {
    // Chests and wheel both need the pending state and both leave it, so one bonus opens one of
    // them.
    if (feature_ != Feature::BonusPending) return false;
    feature_ = Feature::Chests;
    chests_ = ChestGame(chests);
    return true;
}

bool Session::OpenWheel() {
    if (feature_ != Feature::BonusPending) return false;
    feature_ = Feature::Wheel;
    return true;
}

Session::ChestPick Session::PickChest(Wallet& wallet, RandomSource& outcome, double t) {
    ChestPick pick;
    if (feature_ != Feature::Chests || chests_.ended()) return pick;
    pick.picked = true;
    pick.prize = DrawChestPrize(bet_.lineBet(), bet_.paylines, outcome);
    pick.opened = chests_.Open(pick.prize);
    // Chest prizes are credited as they are found, so the total passed to AddWin is for display
    // and the series sum, not a second payment.
    if (pick.opened.ended && pick.opened.credit == 0) {
        // An empty chest (or a pick with none left) ends the game with what was found so far.
        AddWin(chests_.total());
        return pick;
    }
    pick.credit = wallet.Credit(pick.opened.credit, CreditCause::Chest, t);
    if (pick.opened.ended) AddWin(chests_.total());
    return pick;
}

Session::WheelTurn Session::TurnWheel(Wallet& wallet, std::span<const int> prizes, RandomSource& outcome, double t) {
    WheelTurn turn;
    // An empty prize list is turned away before the draw, since the drawn segment indexes it.
    if (feature_ != Feature::Wheel || prizes.empty()) return turn;
    turn.turned = true;
    turn.segment = DrawWheelSegment(prizes, outcome);
    turn.prize = prizes[static_cast<std::size_t>(turn.segment)];
    turn.credit = wallet.Credit(turn.prize, CreditCause::Wheel, t);
    AddWin(turn.prize);
    return turn;
}

bool Session::OpenRisk() {
    if (feature_ != Feature::None || inFlight_ || !riskOffered_) return false;
    feature_ = Feature::Risk;
    // The stake of the gamble is the last win, which is already in the balance.
    risk_ = RiskGamble(lastWin_);
    return true;
}

Session::RiskDeal Session::DealRiskCard(int deckSize, RandomSource& outcome) {
    RiskDeal deal;
    if (feature_ != Feature::Risk || deckSize <= 0) return deal;
    deal.dealt = true;
    deal.card = DrawCard(deckSize, outcome);
    // Must come before JudgeRisk, because the automatic collection relies on this card being
    // counted.
    risk_.Deal();
    return deal;
}

Session::RiskResult Session::JudgeRisk(std::optional<RiskBet> bet, Suit card, Wallet& wallet, double t) {
    RiskResult r;
    if (feature_ != Feature::Risk) return r;
    r.judgement = risk_.Judge(bet, card);
    // A right guess without a payout leaves the gamble open for another card. A loss arrives here
    // as a negative credit and a shown win of 0.
    if (r.judgement.payout) {
        r.credit = wallet.Credit(r.judgement.payout->credit, CreditCause::Risk, t);
        lastWin_ = r.judgement.payout->shownWin;
        CloseFeature();
    }
    return r;
}

Session::RiskResult Session::CollectRisk(Wallet& wallet, double t) {
    RiskResult r;
    if (feature_ != Feature::Risk) return r;
    // Collecting before any card was dealt moves no money and keeps lastWin_, but still closes the
    // game and uses up the offer.
    if (const auto payout = risk_.Collect()) {
        r.judgement.payout = payout;
        r.credit = wallet.Credit(payout->credit, CreditCause::Risk, t);
        lastWin_ = payout->shownWin;
    }
    CloseFeature();
    return r;
}

void Session::CloseFeature() {
    feature_ = Feature::None;
    // Withdraws the offer too, so the same win cannot be gambled again once a feature closes.
    riskOffered_ = false;
    chests_ = ChestGame();
    risk_ = RiskGamble();
}

}  // namespace slots::rules
