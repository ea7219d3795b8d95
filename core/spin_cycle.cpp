// The spin: from the press to the stopped grid, and the loop that spins again by itself.
#include <algorithm>

#include "core/engine_random.h"
#include "core/reel.h"
#include "core/slot_machine.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "rules/boost.h"
#include "rules/experience.h"
#include "rules/jackpot.h"

namespace slots {

using platform::Routine;
using platform::Wait;

namespace {
constexpr float kStepInterval = 0.05f;
constexpr float kHoldForAuto = 2.0f;
// A wait or roll step of a spin, halved under quick spin.
double SpinTime(double seconds) { return platform::Engine::Current().motion.SpinTime(seconds); }
}  // namespace

// ---- the spin button -------------------------------------------------------------------------

void SlotMachine::OnSpinPress(bool isDown) {
    if (isDown) {
        waitHolder.Stop();
        waitHolder = platform::StartRoutine(this, WaitHolder());
    } else {
        waitHolder.Stop();
    }
}

Routine SlotMachine::WaitHolder() {
    co_await Wait(kHoldForAuto);
    // The button must still be on screen: a feature screen may have opened over it meanwhile.
    if (butSpin && butSpin->activeInHierarchy() && !InFeature()) {
        butSpin->SetActive(false);
        if (butAutoSpin) butAutoSpin->SetActive(true);
        ToggleAuto();
        if (clickSound) clickSound->Play();
    }
}

void SlotMachine::DoSpin() {
    // While the reels roll the button is STOP: they land at once.
    if (Rolling()) {
        SlamStop();
        return;
    }
    // A click that ends a long press finds auto mode on and starts nothing.
    if (!isAuto) Spin();
}

void SlotMachine::ToggleAuto() {
    isAuto = !isAuto;
    SaveSession(true);
    if (!isAuto) {
        // During free spins the loop keeps going until they run out.
        if (totalFreeSpins <= 0) autoSpinRoutine.Stop();
        if (butSpin) butSpin->SetActive(true);
        if (butAutoSpin) butAutoSpin->SetActive(false);
    } else if (isInput) {
        Spin();
    }
}

// ---- the spin --------------------------------------------------------------------------------

void SlotMachine::Spin() {
    // Nothing starts during a spin, nor under a feature screen (a click on the main screen
    // while it fades out).
    if (!isInput || InFeature() || spinsHeld) return;
    scatterChoiceRoutine.Stop();
    showChoiceRoutine.Stop();
    // The session decides the whole spin now, from the outcome stream; the reels play it.
    LoadSession();
    rules::SpinForcing forcing;
    auto gridOf = [](const std::vector<int>& cells) {
        rules::Grid g{};
        for (std::size_t i = 0; i < 15; ++i) g[i / 3][i % 3] = cells[i];
        return g;
    };
    if (forcedRoll.size() == 15) forcing.rolled = gridOf(forcedRoll);
    if (forcedResult.size() == 15) forcing.ruled = gridOf(forcedResult);
    EngineRandom random(platform::Random());
    const rules::SpinStart start = session.Spin(wallet, random, forcing);
    if (start.refused) return;
    const rules::SpinBet& stake = start.stake;
    if (stake.bet.step != betIndex) {
        betIndex = stake.bet.step;
        SetBet();
    }
    if (stake.bet.paylines != activePaylines) {
        activePaylines = stake.bet.paylines;
        SetLine();
    }
    // A free spin takes no stake: a series plays at the lines and line bet it was won with,
    // whatever the balance (the last credits may have paid for the spin that won it).
    if (!start.started) {
        // Too little for any bet: the special offer is where credits come from.
        if (start.offerDue && platform::Settings().GetInt("soffer", 0) == 0) SpecialOffer();
        return;
    }
    // A spin closes a big-win panel that still shows (the player did not wait for its end).
    if (bigWinAnim && bigWinAnim->gameObject()->activeSelf() && bigWinAnim->lastTrigger() == "Open")
        bigWinAnim->SetTrigger("Close");
    plainSettlement = false;
    for (platform::Button* b : disableWhenSpin)
        if (b) b->interactable = false;
    ClearChoice();
    // The spin as the session decided it (copied into lists that keep their capacity).
    outcome = *session.inFlight();
    permissions = outcome.permissions;
    spinDecided_ = true;
    DoRoll();
    // The spin's jackpot contribution, and its experience: a tenth of the total bet (a spin a
    // restart plays again had them, and its count, the first time).
    if (!resumingSpin_) {
        SendJackpot(start.jackpotContribution, false);
        LevelUpdate(start.experience);
    }
    if (spinSound) spinSound->Play();
    // The spin is saved as decided, with the count, before any reel lands.
    SaveSpinStart();
    auto& settings = platform::Settings();
    if (totalSpin != wallet.spinCount() && !resumingSpin_) {
        totalSpin = wallet.spinCount();
        settings.SetInt("totalSpin", totalSpin);
    }
    settings.Flush();
    resumingSpin_ = false;
}

void SlotMachine::DoRoll() {
    wasHearWild = false;
    reelLandings.clear();
    for (int c = 0; c < 5; ++c) rollsLonger[c] = false;
    for (platform::GameObject* fx : anticipationEffects)
        if (fx) fx->SetActive(false);
    const int rolling = std::min(reelCount, static_cast<int>(reels.size()));
    // Every reel's schedule exists before the first step runs (a step may read them all).
    rolls_.clear();
    rollRoutines_.clear();
    for (int c = 0; c < rolling; ++c) {
        Reel* reel = reels[static_cast<std::size_t>(c)];
        rolls_.push_back({8 + 5 * c, c, false, [reel] { reel->RollCells(true); },
                          [this] {
                              if (stopSound) stopSound->Play();
                          },
                          [reel] { reel->RollCells(false); }});
    }
    const auto step = static_cast<float>(SpinTime(kStepInterval));
    for (std::size_t c = 0; c < rolls_.size(); ++c) rollRoutines_.push_back(platform::StartRoutine(this, RollReel(c, step)));
    isInput = false;
}

bool SlotMachine::RollStep(ReelRoll& r) {
    // Anticipation raised for this reel: it rolls 7 x its index steps longer.
    if (r.column != -1 && r.count >= 2 && r.column < 5 && rollsLonger[r.column]) {
        r.count += 7 * r.column;
        rollsLonger[r.column] = false;
    }
    // The reel's steps left, this one included, tell a wrapping cell where it will stop.
    const bool tracked = r.column >= 0 && r.column < rules::kReels;
    if (tracked) rollLeft_[static_cast<std::size_t>(r.column)] = r.count;
    if (r.count >= 2) r.step();
    else r.last();
    if (tracked) rollLeft_[static_cast<std::size_t>(r.column)] = 0;
    r.count -= 1;
    if (r.count < 1) return false;
    if (r.count == 1) r.beforeLast();  // one interval before the last step
    return true;
}

Routine SlotMachine::RollReel(std::size_t index, float dTime) {
    while (RollStep(rolls_[index])) co_await Wait(dTime);
    rolls_[index].landed = true;
}

bool SlotMachine::Rolling() const {
    for (const ReelRoll& r : rolls_)
        if (!r.landed) return true;
    return false;
}

void SlotMachine::SlamStop() {
    if (!Rolling()) return;
    for (platform::RoutineHandle& h : rollRoutines_) h.Stop();
    // The remaining steps, tick by tick and reel by reel as the schedule would run them, with
    // no wait between: the same draws in the same order, so the same symbols land.
    for (bool any = true; any;) {
        any = false;
        for (ReelRoll& r : rolls_) {
            if (r.landed) continue;
            r.landed = !RollStep(r);
            any = any || !r.landed;
        }
    }
}

Routine SlotMachine::RepeatAction(float dTime, int count, std::function<void()> callback1,
                                  std::function<void()> callback2, std::function<void()> callback3, int col) {
    ReelRoll r{count, col, false, std::move(callback1), std::move(callback2), std::move(callback3)};
    while (RollStep(r)) co_await Wait(dTime);
}

int SlotMachine::RollSymbol(int reel) {
    // A cell that wraps round with k steps left (this one included) stops k - 1 slots further
    // on: in the top row for k = 5, the middle for 4, the bottom for 3.
    const int left = reel >= 0 && reel < rules::kReels ? rollLeft_[static_cast<std::size_t>(reel)] : 0;
    if (spinDecided_ && left >= 3 && left <= 5)
        return outcome.rolled[static_cast<std::size_t>(reel)][static_cast<std::size_t>(5 - left)];
    EngineRandom random(platform::PresentationRandom());
    return rules::DrawRollSymbol(reel, symbols.size(), random);
}

void SlotMachine::StopReel(int column, const std::vector<SymbolCell*>& tiles) {
    reelLandings.push_back(platform::Now());
    if (spinDecided_ && column >= 0 && column < rules::kReels) {
        PlayStop(column, tiles);
    } else {
        // A stop outside a decided spin (a test's): the rules run on the cells as they are.
        ApplyForced(column, tiles, forcedRoll);
        ApplyResultRules(column, tiles);
        ApplyForced(column, tiles, forcedResult);
    }
    // What the reel shows now is the grid the later reels' rules see.
    for (std::size_t row = 0; row < 3 && row < tiles.size(); ++row)
        outcome.ruled[static_cast<std::size_t>(column)][row] = tiles[row]->GetSymbol();
    if (column == reelCount - 1) {
        forcedRoll.clear();
        forcedResult.clear();
    }
}

void SlotMachine::ApplyForced(int column, const std::vector<SymbolCell*>& tiles, std::vector<int>& forced) {
    if (forced.size() != 15) return;
    for (std::size_t row = 0; row < tiles.size() && row < 3; ++row)
        tiles[row]->SetSymbol(forced[static_cast<std::size_t>(column) * 3 + row]);
}

// ---- after the last reel -----------------------------------------------------------------------

Routine SlotMachine::ChangeColumn(const std::vector<SymbolCell*>& tiles) {
    keepCheck = false;
    boostOfSpin = -1;
    co_await Wait(SpinTime(1.0));
    rules::Grid grid{};
    for (std::size_t i = 0; i < tiles.size() && i < 15; ++i) grid[i / 3][i % 3] = tiles[i]->GetSymbol();
    // Read once: a shuffle still running after a free-spin award keeps drawing, and the
    // evaluation must price the symbol that was spread.
    if (!spinDecided_) outcome.expansion = rules::PlanBoostExpansion(grid, indexRandom, symbols);
    const rules::BoostExpansion expansion = outcome.expansion;
    if (expansion.applies) {
        if (expansion.freeSpinAward) {
            totalFreeSpins += rules::kFreeSpinsAward;
            platform::StartRoutine(this, FXRandom(indexRandom));
            SetFreeSpins(totalFreeSpins);
            co_await Wait(SpinTime(PayData::timeShowChoice));
        }
        // Spread the boost symbol over every reel that shows it, one cell at a time.
        keepCheck = true;
        boostOfSpin = expansion.symbol;
        for (const rules::Cell& cell : expansion.painted) {
            tiles[static_cast<std::size_t>(cell.reel * 3 + cell.row)]->SetSymbol(expansion.symbol);
            if (soundRandom.size() > 1) PlayOnce(soundRandom[1]);
            co_await Wait(SpinTime(0.25));
        }
    }
    co_await Wait(SpinTime(0.25));
    FindMatch(0, 2);
}

void SlotMachine::AutoSpin() {
    DelayAction(static_cast<float>(SpinTime(1.0)), [this] {
        if (inRisk) return;
        if (!isAuto && totalFreeSpins <= 0) return;
        // A spin the player started meanwhile is under way: its settlement resumes the loop
        // (forcing isInput here would start a second spin over it).
        if (!isInput) return;
        Spin();
    });
}

void SlotMachine::ExitGame() { platform::Engine::Current().quitRequested = true; }

void SlotMachine::PlayOnce(const platform::ClipRef& clip) {
    platform::Engine::Current().sound.PlayClipAtPoint(clip, platform::Vec3{}, 1.0f);
}

platform::RoutineHandle SlotMachine::DelayAction(float dTime, std::function<void()> action) {
    return platform::StartDelayed(this, dTime, std::move(action));
}

}  // namespace slots
