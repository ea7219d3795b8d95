#pragma once
// The controller of one machine scene: balance, lines and bets, the reel grid, the spin and
// its settlement. One class, as the game knows it; its operations are implemented by topic:
//   core/slot_machine.cpp       state, start-up, line and bet controls, balance
//   core/reel_grid.cpp          grid construction and the choice frames
//   core/spin_cycle.cpp         the spin, the roll schedule, the auto loop
//   core/result_rules.cpp       permission flags and the result rules
//   evaluation/*.cpp            settling a spin, showing wins, features, boosts
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/machine_hooks.h"
#include "core/pay_data.h"
#include "core/pay_table.h"
#include "core/round_history.h"
#include "platform/animator.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/settings.h"
#include "platform/sound.h"
#include "platform/ui.h"
#include "rules/permissions.h"
#include "rules/result_rules.h"
#include "rules/session.h"
#include "rules/spin_outcome.h"
#include "rules/symbols.h"
#include "rules/wallet.h"

namespace slots {

class Experience;
class Reel;
class SymbolCell;
class HighlightLine;

// Why the balance changed: every change goes through SetMoney with its cause.
// Offer: the special offer's free credits for a player who runs low. DayReward: the lobby's
// day reward (features/day_reward.h), never inside a machine.
enum class MoneyCause { Scene, Stake, LineWin, TwoScatter, Chest, Wheel, Risk, Jackpot, Offer, DayReward };
inline constexpr int kMoneyCauses = 10;
const char* ToString(MoneyCause cause);

// The credits ledger: the balance at start plus every change since, by cause. Totals are always
// kept; single entries while keepEntries is set (from the engine's recording when the machine
// wakes: on in tests and QA, off in the game; the simulator and the monkey set it).
struct CreditsLedger {
    struct Entry {
        double delta;
        MoneyCause cause;
        double t;
    };
    double start = 0;
    double totals[kMoneyCauses] = {};
    long long counts[kMoneyCauses] = {};
    bool keepEntries = true;
    std::vector<Entry> entries;
    // The sum of every recorded change.
    double Sum() const {
        double s = 0;
        for (double t : totals) s += t;
        return s;
    }
};

class SlotMachine : public platform::Behaviour<SlotMachine> {
public:
    // A balance set to this or less opens the special offer (unless "soffer" suppresses it).
    static constexpr double kSpecialOfferLimit = 50'000;

    // ---- core state ------------------------------------------------------------------------
    double money = 0;
    double tweenMoney = 0;
    int activePaylines = PayData::LineCount();
    int betIndex = 0;
    double bet = 0;
    double totalBet = 0;
    int reelCount = 5;
    int totalCell = 7;
    bool isInput = true;
    bool isAuto = false;
    bool inRisk = false;
    bool inBonus = false;
    int totalFreeSpins = 0;
    int totalSpin = 0;
    int totalSymbols = 0;
    int scatterIndex = -1;
    int wildIndex = -1;
    int bonusIndex = -1;
    int otherIndex = -1;
    std::vector<Reel*> reels;
    std::vector<platform::Transform*> reelTransforms;  // each reel's object, reel by reel
    std::vector<SymbolCell*> items;
    platform::Vec3 cellSize{1.6f, 1.4f, 1};
    platform::Vec3 cellScale{1.4f, 1, 1.4f};

    // ---- scene references (set by the scene) -------------------------------------------------
    PayTable* payTable = nullptr;
    Experience* experience = nullptr;  // the player's level; may be absent
    MachineHooks* hooks = nullptr;  // the parts above the machine (core/machine_hooks.h)
    platform::Animator* mainGame = nullptr;
    platform::GameObject* ranking = nullptr;
    platform::GameObject* butSpin = nullptr;
    platform::GameObject* butAutoSpin = nullptr;
    platform::Button* butRisk = nullptr;
    platform::GameObject* fxImage = nullptr;
    platform::GameObject* fxCoin = nullptr;
    platform::GameObject* riskBackground = nullptr;
    platform::Animator* specialOffer = nullptr;
    std::vector<platform::Button*> disableWhenSpin;
    platform::AudioSource* spinSound = nullptr;
    platform::AudioSource* stopSound = nullptr;
    platform::AudioSource* cashSound = nullptr;
    platform::AudioSource* clickSound = nullptr;
    platform::AudioSource* anticipationSound = nullptr;
    platform::GameObject* cellTemplate = nullptr;
    platform::GameObject* anticipationTemplate = nullptr;

    platform::Text* moneyLabel = nullptr;
    platform::Text* lineBetLabel = nullptr;
    platform::Text* betLabel = nullptr;
    platform::Text* lineLabel = nullptr;
    platform::Text* freeSpinsLabel = nullptr;
    platform::Text* winLabel = nullptr;
    platform::Text* winLabelShow = nullptr;
    platform::Text* LevelName = nullptr;
    platform::Text* LevelProcess = nullptr;
    platform::Image* processLevel = nullptr;
    platform::Text* labelJackpot = nullptr;

    // ---- fields of the settlement, features and online parts -------------------------------
    std::string gameID;
    std::vector<platform::GameObject*> effectWin;
    std::vector<std::string> pathTextWin;
    HighlightLine* highlightLine = nullptr;
    bool showTotalWin = false;
    double totalFeeWin = 0;
    double lastWin = 0;
    platform::RoutineHandle showWinValue;
    bool showWin = true;
    platform::Animator* animWin = nullptr;
    platform::Animator* bigWinAnim = nullptr;  // its "Open" shows the panel and closes it by itself
    platform::Text* bigWinLabel = nullptr;
    double bigWinValue = 0;
    double bigWinTarget = 0;    // what the running count-up counts to
    bool bigWinJumped = false;  // a press on the panel jumped the count to its end
    int highlightCounter = 0;
    bool isHighlight = false;
    std::vector<platform::Ref<platform::GameObject>> hightlines;
    bool hightlinesMade = false;
    bool wasHearWild = false;
    std::vector<int> bingoList, typeList, countList;
    std::vector<double> winList;  // what each paying line won, by bingoList's order
    SymbolCell* tileOther = nullptr;
    std::vector<platform::SpriteRef> background;
    platform::Image* BG = nullptr;
    int lastBG = -1;
    platform::Transform* cardRandom = nullptr;
    std::vector<platform::ClipRef> soundRandom;
    std::vector<platform::SpriteRef> spritesRandom;
    int indexRandom = -1;
    float timeCounter = 0;
    platform::GameObject* freeSpinsObject = nullptr;
    // The spin's permission flags, drawn when it starts (rules/permissions.h).
    rules::Permissions permissions;
    std::vector<platform::ClipRef> soundScatter;
    bool rollsLonger[5] = {false, false, false, false, false};
    std::vector<platform::GameObject*> anticipationEffects;
    bool keepCheck = false;
    // The boost symbol this spin's expansion spread (the one current when it began); the
    // evaluation prices the boosted lines with it, whatever the shuffle has drawn since.
    int boostOfSpin = -1;
    // The last settlement was a paid spin that started no feature (free spins, bonus, booster,
    // jackpot); until the next spin starts. Part of what lets the risk game open.
    bool plainSettlement = false;
    // A panel over the machine holds play (the reality check): no spin starts while it is set.
    bool spinsHeld = false;
    platform::RoutineHandle waitHolder, autoSpinRoutine, showChoiceRoutine, scatterChoiceRoutine;
    double jackpot = 0;
    // The symbols as the rules see them, read from the pay table at start (ReadSymbols reads
    // them again after a change).
    rules::SymbolTable symbols;
    // What the last spin decided: flags, each reel as rolled and as ruled, the expansion and
    // the settlement. The session decides it whole as the spin starts; the scene plays it.
    rules::SpinOutcome outcome;
    // The machine's session and the device's wallet (rules/session.h, rules/wallet.h). The
    // fields above are what the scene shows; the session is loaded from them before each of
    // its operations, so that a control or a test that sets a field is what the session plays.
    rules::Session session;
    rules::Wallet wallet;
    // Loads the session and the wallet from the scene's fields.
    void LoadSession();
    // The symbol a rolling reel's wrapping cell takes: the row the reel will stop on when this
    // step brings it there (the spin's decided roll), else a presentation draw.
    int RollSymbol(int reel);

    // ---- lifecycle -------------------------------------------------------------------------
    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    // ---- lines, bets, balance ----------------------------------------------------------------
    void PlusLine();
    void MinusLine();
    void SetLine();
    void SetBet();
    void PlusBet();
    void MinusBet();
    void AutoBet();
    void AutoLine();
    void InitLabels();
    // Sets the balance (shows it, saves it, checks the special offer). The one-argument form is
    // for scene bindings; the game's own changes name their cause for the ledger.
    void SetMoney(double val) { SetMoney(val, MoneyCause::Scene); }
    void SetMoney(double val, MoneyCause cause);
    void PlusMoney(double val);
    CreditsLedger ledger;
    // Told at the end of every settlement (the autoplay dialog's stops): whether it was a
    // free spin, and what the spin decided.
    std::function<void(bool freeSpin, const SettledSpin& spin)> onSettled;
    // This machine's game history; none when the engine keeps no round store.
    std::shared_ptr<RoundHistory> history;  // shared: components are copyable
    void TweenMoney(double val);
    // The risk button works (and looks clickable) exactly when this holds: a paid spin has
    // settled with a win and started nothing else, no big-win or series-total display runs,
    // no free spins are left, and no feature holds the machine.
    bool RiskOffered() const;
    void OnRiskButton();

    // ---- reel grid -------------------------------------------------------------------------
    void BuildGrid();
    void ClearChoice();

    // ---- spin cycle ------------------------------------------------------------------------
    void OnSpinPress(bool isDown);
    // The spin control's click: a spin, or while the reels roll, the slam stop.
    void DoSpin();
    // While the reels roll: every reel lands at once, in order, on the symbols it would have
    // shown at the end of its roll.
    void SlamStop();
    bool Rolling() const;
    void ToggleAuto();
    void Spin();
    void AutoSpin();
    void ExitGame();
    platform::RoutineHandle DelayAction(float dTime, std::function<void()> action);

    // ---- result rules ----------------------------------------------------------------------
    void ReadSymbols();
    // The reel's last roll step: forced stops (QA), the result rules, then forced results.
    void StopReel(int column, const std::vector<SymbolCell*>& tiles);

    // ---- settlement and presentation ---------------------------------------------------------
    void FindMatch(int baseX, int baseY);
    // Shows a new win (a spin's, a feature's) and keeps it as lastWin; while free spins remain
    // it adds to the series total.
    void SetWin(double val);
    // Shows the last win raised (or lowered) to val: the two-scatter award on top of the line
    // win, a jackpot, the risk game's pot. The series total takes only the difference.
    void RaiseWin(double val);
    // A press on the big-win panel: the count jumps to its end and the panel closes; the
    // hand-back stays where it was scheduled. Nothing when no count-up runs.
    void SkipBigWin();
    void ShowWin();
    void SetFreeSpins(int val);
    void DisplayFreeSpins(bool isON);
    void DisplayHighlight(int baseX, int baseY, bool isSingle);
    void ClearHighlight(bool isSingle);
    platform::ClipRef SoundBonus(SymbolKind style) const;
    bool CheckBonus(int bonus) const;
    // Closes the feature screen of this kind, shows the main screen and resumes spinning.
    void CloseBonus(SymbolKind style);
    // True while a feature holds the machine: a bonus announced or its screen (wheel or chests)
    // open, or the risk game open. No spin starts and no other feature opens meanwhile.
    bool InFeature() const;
    // The award card, then (for free spins won afresh) the boost symbol's shuffle landing on
    // `boostSymbol`, decided by the settlement.
    platform::Routine FXRandom(int boostSymbol);
    // resumeSeconds > 0: a booster restored after a restart counts down from there, unannounced.
    platform::Routine FXBooster(platform::Transform* boster, double resumeSeconds = 0);
    void UpdateBackground();
    void SpecialOffer();

    // ---- progression and online --------------------------------------------------------------
    void LevelUpdate(std::int64_t exp);
    void SendJackpot(int addjp, bool isjp);
    // Opens the ranking screen and asks for the ranking; closes it (posts nothing).
    void GetRank();
    void CloseRank();

    bool OnMessage(std::string_view name, const platform::MessageArg& arg) override;

    // ---- the saved session (core/saved_session.cpp) ------------------------------------------
    // What a restart must find of this machine, kept in the settings under its gameID: the
    // free spins with their total and boost symbol, the booster's time, auto mode, the bet, a
    // spin in flight with the grid the session decided for it, and the feature game won or
    // under way (the bonus game with the wheel's decided prize or the chests opened, the risk
    // game's stake, pot and decided card). Each is written and flushed before what it decides
    // is shown (a spin as it starts, the settlement, each second of the booster, the wheel's
    // prize as it starts to turn, each chest, each card); Start reads it back and resumes: the
    // series and the booster go on, a spin in flight is played again onto its decided grid,
    // stake and win settled once, and a feature game's screen opens again where it stood.
    // Writes the session (and flushes it when `flush`).
    void SaveSession(bool flush);
    // Reads the session back as the machine starts; resumes what it finds.
    void RestoreSession();
    // A restart is about to play again the spin that was in flight.
    bool ResumingSpin() const { return resumingSpin_; }
    // The bonus wheel's prize, decided as it starts to turn and credited as it stops (0: none):
    // saved before the wheel turns, so that a restart turns the wheel again onto the prize the
    // kill came before.
    void SaveWheelPrize(int prize);
    // The wheel's prize saved as decided and not yet credited (0: none).
    int SavedWheelPrize() const;
    // Removes every machine's saved session from `settings` (a benchmark's rounds start fresh).
    static void ForgetSavedSessions(platform::SettingsStore& settings);

    // The bonus game won and not yet over: saved with the settlement that wins it (so that a
    // kill before its screen opens finds it again), kept while the screen is open, and ended in
    // the write that pays the wheel's prize or as the screen closes. A start that finds it opens
    // the bonus screen again.
    //
    // Ends it: the wheel's prize is credited in this write, or the screen closes (no flush; the
    // balance's write that follows carries it, or the caller's).
    void EndSavedBonus();
    // A chest opened in the chest game: its position among the chests and its prize (0: empty),
    // saved before it is shown (flushed now for an empty one; a prize's credit flushes it).
    void SaveChestPick(int chest, int prize);
    struct ChestPickSaved {
        int chest = -1;
        int prize = 0;
    };
    // The chests of the saved chest game, opened in this order (empty: none opened).
    std::vector<ChestPickSaved> SavedChestPicks() const;

    // The risk game under way, as saved: the win at stake, the pot, the cards dealt, and a
    // card decided and not yet judged (its bet and its position in the deck, -1: none).
    struct RiskSaved {
        double win = 0;
        double pot = 0;
        int bets = 0;
        std::string bet;
        int card = -1;
    };
    // Saves the risk game and flushes it: as it opens, as a card is decided (before it is
    // turned), after each judgement that goes on. `flush` false: the write of the balance that
    // follows carries it.
    void SaveRisk(const RiskSaved& risk, bool flush = true);
    // The risk game is over (lost or collected): its close writes this with the balance.
    void EndSavedRisk();
    // The risk game a start found in the saved session (valid until it is resumed).
    const std::optional<RiskSaved>& SavedRisk() const { return savedRisk_; }

    // QA forced stops: 15 symbol indices (reel by reel, top row first) that the next spin's
    // reels show, before the result rules (forcedRoll) or after them (forcedResult).
    std::vector<int> forcedRoll, forcedResult;
    // Game times at which the reels of the last spin landed, in landing order.
    std::vector<double> reelLandings;

private:
    // The saved session's keys, made once (a save in the middle of play allocates nothing).
    struct SavedKeys {
        std::string freeSpins, seriesWin, boostSymbol, boosterLeft, autoMode, betStep, paylines;
        std::string spin, spinGrid, wheelPrize;
        std::string bonus, chestPicks, risk;
    };
    SavedKeys savedKeys_;
    bool spinSaved_ = false;      // a spin in flight is in the saved session
    bool holdFlush_ = false;      // the settlement writes the balance once, with the session
    bool resumingSpin_ = false;   // the spin starting now is one a restart plays again
    bool bonusSaved_ = false;     // a bonus game won and not over is in the saved session
    std::optional<RiskSaved> savedRisk_;  // the risk game a start found, until it resumes
    void ResumeFeature();         // reopens the bonus screen or the risk game a start found
    void OpenBonusScreen();       // the bonus screen opens on the game it was won for
    void MakeSavedKeys();
    void SaveSpinStart();         // the spin decided now, before its reels roll
    void ShowBoostCard();         // the boost symbol's card as it rests during a series
    void ResumeBooster(double seconds);

    platform::Routine WaitHolder();
    void DoRoll();
    platform::Routine RepeatAction(float dTime, int count, std::function<void()> callback1,
                                   std::function<void()> callback2, std::function<void()> callback3, int col);
    // One reel's roll: its steps left, and what a step, the step before the last and the last do.
    struct ReelRoll {
        int count = 0;
        int column = -1;
        bool landed = false;
        std::function<void()> step, beforeLast, last;
    };
    // One step of a reel's roll; false once it has landed.
    bool RollStep(ReelRoll& roll);
    platform::Routine RollReel(std::size_t index, float dTime);
    std::vector<ReelRoll> rolls_;
    std::vector<platform::RoutineHandle> rollRoutines_;
    // `tiles` is the machine's shownCells_ (kept for the next spin): it lives as long as the
    // routine, which the machine owns.
    platform::Routine ChangeColumn(const std::vector<SymbolCell*>& tiles);
    void ApplyForced(int column, const std::vector<SymbolCell*>& tiles, std::vector<int>& forced);
    void ApplyResultRules(int column, const std::vector<SymbolCell*>& tiles);
    void PlayStop(int column, const std::vector<SymbolCell*>& tiles);
    void PlayStopCues(int column);
    void PlayOnce(const platform::ClipRef& clip);

    // Settlement steps (evaluation/).
    SymbolCell* Cell(int baseX, int baseY, int reel, int row) const;
    rules::Grid ShownGrid(int baseX, int baseY) const;
    void AllLinesDisplay();
    void LineByLineDisplay();
    void BigWinDisplay(int totalBonus);
    void ScheduleHandBack(double delay, int totalBonus);
    void ScatterRule(const rules::Settlement& settled, int baseX, int baseY);
    int OtherRule();
    void BonusRule(int totalBonus, int baseX, int baseY);
    struct BonusCheck {
        int totalBonus = 0, baseX = 0, baseY = 0;
    };
    BonusCheck pendingBonusCheck_;  // BonusRule's arguments for the check a second after a settlement
    SettledSpin settledSpin_;       // what the last settlement told the history, its room kept
    void JackpotRule();
    void MarkCells(int baseX, int baseY, int symbol, float seconds);

    std::optional<rules::ResultRules> resultRules_;  // the rules of a stop outside a spin (tests)
    std::vector<SymbolCell*> shownCells_ = std::vector<SymbolCell*>(15);  // the grid's cells at the last stop
    std::array<int, rules::kReels> rollLeft_{};      // each reel's roll steps left, this one included
    bool spinDecided_ = false;                        // the spin under way was decided by the session
    int boostDrawn_ = -1;                             // the boost symbol its settlement drew, -1: none
    platform::Text* spinCaption_ = nullptr;  // the spin button's caption: SPIN, or STOP while the reels roll
    friend class Reel;
};

}  // namespace slots
