// The spin: from the press to the stopped grid, and the loop that spins again by itself.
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
    // A click that ends a long press finds auto mode on and starts nothing.
    if (!isAuto) Spin();
}

void SlotMachine::ToggleAuto() {
    isAuto = !isAuto;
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
    if (!isInput || InFeature()) return;
    scatterChoiceRoutine.Stop();
    showChoiceRoutine.Stop();
    // A free spin takes no stake: a series plays at the lines and line bet it was won with,
    // whatever the balance (the last credits may have paid for the spin that won it).
    const bool freeSpin = totalFreeSpins > 0;
    const rules::SpinBet stake = rules::BetForSpin({betIndex, activePaylines}, money, freeSpin);
    if (stake.bet.step != betIndex) {
        betIndex = stake.bet.step;
        SetBet();
    }
    if (stake.bet.paylines != activePaylines) {
        activePaylines = stake.bet.paylines;
        SetLine();
    }
    if (!stake.spins) {
        // Too little for any bet: the special offer is where credits come from.
        if (!freeSpin && money <= kSpecialOfferLimit && platform::Settings().GetInt("soffer", 0) == 0) SpecialOffer();
        return;
    }
    // A spin closes a big-win panel that still shows (the player did not wait for its end).
    if (bigWinAnim && bigWinAnim->gameObject()->activeSelf() && bigWinAnim->lastTrigger() == "Open")
        bigWinAnim->SetTrigger("Close");
    plainSettlement = false;
    for (platform::Button* b : disableWhenSpin)
        if (b) b->interactable = false;
    ClearChoice();
    EngineRandom random(platform::Random());
    permissions = rules::DrawPermissions(totalSpin, totalFreeSpins, timeCounter > 0, random);
    // A new outcome; the reels' cue lists keep their capacity, so that a stop allocates nothing.
    auto cues = std::move(outcome.stopCues);
    outcome = {};
    for (auto& list : cues) list.clear();
    outcome.stopCues = std::move(cues);
    outcome.bet = stake.bet;
    outcome.freeSpin = freeSpin;
    outcome.permissions = permissions;
    DoRoll();
    // The spin's jackpot contribution, and its experience: a tenth of the total bet.
    SendJackpot(rules::JackpotContribution(totalBet), false);
    LevelUpdate(rules::SpinExperience(totalBet, timeCounter > 0));
    if (spinSound) spinSound->Play();
    if (totalSpin != -1) {
        totalSpin += 1;
        auto& settings = platform::Settings();
        settings.SetInt("totalSpin", totalSpin);
        settings.Flush();
    }
}

void SlotMachine::DoRoll() {
    wasHearWild = false;
    for (int c = 0; c < 5; ++c) rollsLonger[c] = false;
    for (platform::GameObject* fx : anticipationEffects)
        if (fx) fx->SetActive(false);
    for (int c = 0; c < reelCount && c < static_cast<int>(reelTransforms.size()); ++c) {
        platform::GameObject* reel = reelTransforms[static_cast<std::size_t>(c)]->gameObject;
        platform::StartRoutine(
            this, RepeatAction(
                      kStepInterval, 8 + 5 * c, [reel] { reel->SendMessage("RollCells", true); },
                      [this] {
                          if (stopSound) stopSound->Play();
                      },
                      [reel] { reel->SendMessage("RollCells", false); }, c));
    }
    isInput = false;
}

Routine SlotMachine::RepeatAction(float dTime, int count, std::function<void()> callback1,
                                  std::function<void()> callback2, std::function<void()> callback3, int col) {
    for (;;) {
        // Anticipation raised for this reel: it rolls 7 x its index steps longer.
        if (col != -1 && count >= 2 && col < 5 && rollsLonger[col]) {
            count += 7 * col;
            rollsLonger[col] = false;
        }
        if (count >= 2) callback1();
        else callback3();
        count -= 1;
        if (count < 1) co_return;
        if (count == 1) callback2();  // one interval before the last step
        co_await Wait(dTime);
    }
}

void SlotMachine::StopReel(int column, const std::vector<SymbolCell*>& tiles) {
    ApplyForced(column, tiles, forcedRoll);
    ApplyResultRules(column, tiles);
    ApplyForced(column, tiles, forcedResult);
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
    co_await Wait(1.0);
    rules::Grid grid{};
    for (std::size_t i = 0; i < tiles.size() && i < 15; ++i) grid[i / 3][i % 3] = tiles[i]->GetSymbol();
    // Read once: a shuffle still running after a free-spin award keeps drawing, and the
    // evaluation must price the symbol that was spread.
    const rules::BoostExpansion expansion = rules::PlanBoostExpansion(grid, indexRandom, symbols);
    outcome.expansion = expansion;
    if (expansion.applies) {
        if (expansion.freeSpinAward) {
            totalFreeSpins += rules::kFreeSpinsAward;
            platform::StartRoutine(this, FXRandom());
            SetFreeSpins(totalFreeSpins);
            co_await Wait(PayData::timeShowChoice);
        }
        // Spread the boost symbol over every reel that shows it, one cell at a time.
        keepCheck = true;
        boostOfSpin = expansion.symbol;
        for (const rules::Cell& cell : expansion.painted) {
            tiles[static_cast<std::size_t>(cell.reel * 3 + cell.row)]->SetSymbol(expansion.symbol);
            if (soundRandom.size() > 1) PlayOnce(soundRandom[1]);
            co_await Wait(0.25);
        }
    }
    co_await Wait(0.25);
    FindMatch(0, 2);
}

void SlotMachine::AutoSpin() {
    DelayAction(1.0f, [this] {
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
