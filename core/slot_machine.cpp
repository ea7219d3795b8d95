#include "core/slot_machine.h"

#include "core/machine_choices.h"

#include "platform/engine.h"
#include "platform/format.h"
#include "platform/scene.h"
#include "progression/experience.h"
#include "rules/bets.h"

namespace slots {

using platform::Engine;
using platform::FormatMoney;

void SlotMachine::Awake() {
    Engine& engine = Engine::Current();
    engine.targetFrameRate = 60;
    engine.vSyncCount = 0;
    double stored = 0;
    money = platform::ParseDouble(engine.settings().GetString("mm", "6000000"), stored) ? stored : 0;
    totalSpin = static_cast<int>(engine.settings().GetInt("totalSpin", 0));
    ledger.start = money;
    // Single entries are for whoever reads the engine's records (tests, the QA driver; the
    // simulator and the monkey ask for them): a game that keeps no records keeps the totals
    // only, or hours of play would fill memory.
    ledger.keepEntries = engine.recording;
    // The scene's own ledger (above) books every change with its time; the wallet's keeps totals.
    wallet.ledger().keepEntries = false;
    bet = rules::LineBet(betIndex);
    totalBet = bet * activePaylines;
    // Room for every reel's landing time, so that a roll's frames allocate nothing.
    reelLandings.reserve(static_cast<std::size_t>(PayData::ReelCount()));
}

void SlotMachine::Start() {
    if (platform::RoundStore* rounds = Engine::Current().rounds())
        history = std::make_shared<RoundHistory>(*rounds, gameID.empty() ? scene()->name() : gameID);
    SendJackpot(0, false);
    ReadSymbols();
    // Room for what a stop owes (a landed scatter, the two-scatter cue), kept from spin to spin.
    for (auto& cues : outcome.stopCues) cues.reserve(4);
    settledSpin_.paylines.reserve(static_cast<std::size_t>(PayData::LineCount()));
    totalSymbols = symbols.size();
    scatterIndex = symbols.scatter();
    wildIndex = symbols.wild();
    bonusIndex = symbols.bonus();
    otherIndex = symbols.other();
    totalFreeSpins = 0;
    activePaylines = PayData::LineCount();
    // The session plays the machine's symbols.
    session = rules::Session(symbols, experience ? experience->Curve() : rules::ExperienceCurve{});
    // The bet step and lines the player left this machine with, when it was played before.
    if (auto chosen = LoadMachineChoices(platform::Settings(), gameID, PayData::BetSteps(), PayData::LineCount())) {
        betIndex = chosen->betStep;
        activePaylines = chosen->lines;
    }
    InitLabels();
    BuildGrid();
    if (mainGame) mainGame->SetTrigger("Show");
    LevelUpdate(0);
    if (butRisk) butRisk->AddOnClick([this] { OnRiskButton(); });
    UpdateBackground();
    if (fxImage) fxImage->SetActive(false);
    if (butSpin) butSpin->SetActive(!isAuto);
    if (butAutoSpin) butAutoSpin->SetActive(isAuto);
    // Where play was before the game last ended.
    RestoreSession();
}

void SlotMachine::LateUpdate() {
    // The spin button takes a click only while a spin may start; the risk button only while
    // the risk game may open, so it never looks clickable when it would refuse.
    // While the reels roll the spin button is the slam stop.
    if (butSpin) {
        const bool rolling = Rolling();
        if (auto* b = butSpin->GetComponent<platform::Button>()) b->interactable = (isInput || rolling) && !isAuto && !inBonus;
        if (!spinCaption_)
            if (platform::Transform* c = butSpin->transform.Find("Caption")) spinCaption_ = c->gameObject->GetComponent<platform::Text>();
        if (spinCaption_) {
            const char* caption = rolling ? "STOP" : "SPIN";
            if (spinCaption_->text != caption) spinCaption_->text = caption;
        }
    }
    if (butRisk) butRisk->interactable = RiskOffered();
}

void SlotMachine::InitLabels() {
    SetFreeSpins(0);
    DisplayFreeSpins(false);
    SetLine();
    SetMoney(money);
    SetWin(0);
}

void SlotMachine::LoadSession() {
    rules::Session::State state;
    state.bet = {betIndex, activePaylines};
    state.freeSpinsLeft = totalFreeSpins;
    state.seriesWin = totalFeeWin;
    state.boostSymbol = indexRandom;
    state.boosterLeft = timeCounter > 0 ? timeCounter : 0;
    state.autoMode = isAuto;
    state.lastWin = lastWin;
    session.Restore(state);
    // The features the scene can show now; the feature games are the scene's (a spin starts
    // only when none holds the machine).
    rules::SessionFeatures features;
    features.bonusGame = payTable && payTable->FeatureScreen(SymbolKind::Bonus) != nullptr;
    features.booster = false;
    if (payTable)
        for (const SettingBonus& page : payTable->settingBonus)
            if (page.kind == SymbolKind::Other && page.bonusObj) features.booster = true;
    session.SetFeatures(features);
    if (!InFeature()) session.CloseFeature();
    const Experience* xp = experience;
    wallet.Adopt(money, totalSpin, xp ? rules::LevelProgress{xp->vLevel, xp->vCurrExp, xp->allEXP} : wallet.level());
}

// ---- lines ---------------------------------------------------------------------------------

void SlotMachine::PlusLine() {
    if (totalFreeSpins > 0) return;
    activePaylines = rules::RaisedPaylines(activePaylines);
    SetLine();
}

void SlotMachine::MinusLine() {
    if (totalFreeSpins > 0) return;
    // Down never raises the stake: it stops at one line (the up button wraps instead).
    activePaylines = rules::LoweredPaylines(activePaylines);
    SetLine();
}

void SlotMachine::SetLine() {
    if (lineLabel) lineLabel->text = std::to_string(activePaylines);
    SetBet();
}

// ---- bets ----------------------------------------------------------------------------------

void SlotMachine::SetBet() {
    bet = rules::LineBet(betIndex);
    totalBet = bet * activePaylines;
    if (lineBetLabel) lineBetLabel->text = FormatMoney(bet);
    if (betLabel) betLabel->text = FormatMoney(totalBet);
    SaveMachineChoices(platform::Settings(), gameID, {betIndex, activePaylines});
}

void SlotMachine::PlusBet() {
    if (totalFreeSpins > 0) return;
    betIndex = rules::RaisedBetStep(betIndex, money, totalBet);
    SetBet();
}

void SlotMachine::MinusBet() {
    if (totalFreeSpins > 0) return;
    // Down never raises the stake: it stops at step 0 (a wrap to the top step, with the
    // affordability step after it, staked most of a balance with one press).
    betIndex = rules::LoweredBetStep(betIndex);
    SetBet();
}

void SlotMachine::AutoBet() {
    betIndex = rules::AffordableBetStep(money, activePaylines, betIndex);
    SetBet();
}

void SlotMachine::AutoLine() {
    if (!(money < totalBet)) return;
    activePaylines = rules::AffordablePaylines(money, bet, activePaylines);
    SetLine();
}

// ---- balance -------------------------------------------------------------------------------

const char* ToString(MoneyCause cause) {
    switch (cause) {
        case MoneyCause::Scene: return "scene";
        case MoneyCause::Stake: return "stake";
        case MoneyCause::LineWin: return "line win";
        case MoneyCause::TwoScatter: return "two-scatter award";
        case MoneyCause::Chest: return "chest";
        case MoneyCause::Wheel: return "wheel";
        case MoneyCause::Risk: return "risk";
        case MoneyCause::Jackpot: return "jackpot";
        case MoneyCause::Offer: return "offer";
        case MoneyCause::DayReward: return "day reward";
    }
    return "scene";
}

void SlotMachine::SetMoney(double val, MoneyCause cause) {
    const double old = money;
    const double delta = val - old;
    if (delta != 0) {
        const auto i = static_cast<std::size_t>(cause);
        ledger.totals[i] += delta;
        ledger.counts[i] += 1;
        if (ledger.keepEntries) ledger.entries.push_back({delta, cause, Engine::Current().time()});
        if (history) history->Credit(old, val, cause);
    }
    money = val;
    tweenMoney = old;
    if (val - old > 0) TweenMoney(val - old);
    else if (moneyLabel) moneyLabel->text = FormatMoney(money);
    auto& settings = Engine::Current().settings();
    if (money <= kSpecialOfferLimit && settings.GetInt("soffer", 0) == 0) SpecialOffer();
    settings.SetString("mm", platform::FormatGeneral(money));
    if (!holdFlush_ && !settings.Flush()) Engine::Current().log.Error("could not save the balance");
}

void SlotMachine::PlusMoney(double val) { SetMoney(money + val); }

void SlotMachine::TweenMoney(double val) {
    // Coins fly to the balance on every rise (the coin shower is started by the scene elsewhere).
    if (fxCoin) fxCoin->SendMessage("RunAnim", 3.0f);
    // Several count-ups may overlap; each writes the shown value, the last one to end wins.
    scene()
        ->tweens()
        .To([this] { return tweenMoney; }, [this](double v) { tweenMoney = v; }, tweenMoney + val, 3.0)
        .SetDelay(1.0)
        .SetTarget(this)
        .OnUpdate([this] {
            if (moneyLabel) moneyLabel->text = FormatMoney(tweenMoney);
        });
}

// ---- risk button -----------------------------------------------------------------------------

bool SlotMachine::InFeature() const {
    if (inBonus || inRisk) return true;
    platform::GameObject* bonus = payTable ? payTable->FeatureScreen(SymbolKind::Bonus) : nullptr;
    const auto* screen = bonus ? bonus->GetComponent<platform::Animator>() : nullptr;
    return screen && screen->lastTrigger() == "Show";
}

bool SlotMachine::RiskOffered() const {
    // A display that runs (showWin false until its count-up ends, its panel until the hand-back)
    // would hand back while the risk game is open, and its hand-back and the risk game's close
    // would both start a spin.
    const bool panelShown = bigWinAnim && bigWinAnim->gameObject()->activeInHierarchy();
    return plainSettlement && lastWin > 0 && totalFreeSpins <= 0 && showWin && !panelShown && !InFeature();
}

void SlotMachine::OnRiskButton() {
    // Over another feature (a bonus screen opening while the main screen fades out) two feature
    // screens would be open at once; after a feature or during a display two spins could start.
    if (!RiskOffered()) return;
    platform::GameObject* screen = payTable ? payTable->FeatureScreen(SymbolKind::Wild) : nullptr;
    if (!screen) return;
    if (mainGame) mainGame->SetTrigger("Hide");
    if (auto* a = screen->GetComponent<platform::Animator>()) a->SetTrigger("Show");
    autoSpinRoutine.Stop();
    showWinValue.Stop();
    if (riskBackground) riskBackground->SetActive(true);
    inRisk = true;
    // The gamble is saved as it opens: a restart finds the win at stake on the table.
    SaveRisk({lastWin, lastWin, 0, "", -1});
}

// ---- screens over the machine -----------------------------------------------------------------

void SlotMachine::CloseBonus(SymbolKind style) {
    if (payTable) {
        for (const SettingBonus& page : payTable->settingBonus) {
            if (page.kind != style || !page.bonusObj) continue;
            if (auto* screen = page.bonusObj->GetComponent<platform::Animator>()) screen->SetTrigger("Hide");
            if (mainGame) mainGame->SetTrigger("Show");
            break;
        }
    }
    // The feature game is over in the saved session too (a risk game's pay-out and a wheel's
    // prize were written with the balance already; a chest game's end, or a collect before any
    // bet, is written now).
    auto& store = Engine::Current().settings();
    if (style == SymbolKind::Bonus && bonusSaved_) {
        EndSavedBonus();
        if (!store.Flush()) Engine::Current().log.Error("could not save the machine's session");
    }
    if (style == SymbolKind::Wild && !savedKeys_.risk.empty() && !store.GetString(savedKeys_.risk).empty()) {
        EndSavedRisk();
        if (!store.Flush()) Engine::Current().log.Error("could not save the machine's session");
    }
    // Resumes automatic or free spinning where it applies (it looks at inRisk only after its
    // own delay, by which time the risk state below is over).
    AutoSpin();
    if (style == SymbolKind::Wild) {
        if (riskBackground) riskBackground->SetActive(false);
        inRisk = false;
    }
}

namespace {
void Fire(platform::GameObject* obj, const char* trigger) {
    if (auto* a = obj ? obj->GetComponent<platform::Animator>() : nullptr) a->SetTrigger(trigger);
}
}  // namespace

void SlotMachine::GetRank() {
    if (mainGame) mainGame->SetTrigger("Hide");
    Fire(ranking, "Show");
    if (hooks) hooks->PostRanking("getrank");
}

void SlotMachine::CloseRank() {
    Fire(ranking, "Hide");
    // A feature that opened while the ranking was up keeps the main screen hidden; its own
    // close shows it again.
    if (mainGame && !InFeature()) mainGame->SetTrigger("Show");
}

void SlotMachine::SendJackpot(int addjp, bool isjp) {
    if (hooks) hooks->ReportJackpot(addjp, isjp);
}

bool SlotMachine::OnMessage(std::string_view name, const platform::MessageArg&) {
    if (name == "UpdateBackground") {
        UpdateBackground();
        return true;
    }
    return false;
}

}  // namespace slots
