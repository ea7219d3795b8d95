// The spin: from the press to the stopped grid, and the loop that spins again by itself.
#include "core/reel.h"
#include "core/slot_machine.h"
#include "online/jackpot_client.h"
#include "platform/engine.h"
#include "platform/scene.h"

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
        if (totalFreeSpins <= 0) autoSpinCorotine.Stop();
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
    scatterChoiseCorotine.Stop();
    showChoiseCorotine.Stop();
    // A free spin takes no stake: a series plays at the lines and line bet it was won with,
    // whatever the balance (the last credits may have paid for the spin that won it).
    const bool freeSpin = totalFreeSpins > 0;
    if (!freeSpin) {
        if (money < totalBet) AutoBet();
        if (money < totalBet) AutoLine();
        if (money < totalBet || lanes == 0 || money == 0) {
            // Too little for any bet: the special offer is where credits come from.
            if (money <= kSpecialOfferLimit && platform::Settings().GetInt("soffer", 0) == 0) SpecialOffer();
            return;
        }
    }
    if (lanes == 0) return;
    // A spin closes a big-win panel that still shows (the player did not wait for its end).
    if (bigWinAnim && bigWinAnim->gameObject()->activeSelf() && bigWinAnim->lastTrigger() == "Open")
        bigWinAnim->SetTrigger("Close");
    plainSettlement = false;
    for (platform::Button* b : disableWhenSpin)
        if (b) b->interactable = false;
    ClearChoice();
    RandomStateResult();
    DoRoll();
    // The spin's jackpot contribution, and its experience: a tenth of the total bet.
    const int x = JackpotContribution(totalBet);
    SendJackpot(x, false);
    LevelUpdate(timeCounter > 0 ? x * 2 : x);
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
    for (int c = 0; c < 5; ++c) wassc[c] = false;
    for (platform::GameObject* fx : objsc)
        if (fx) fx->SetActive(false);
    for (int c = 0; c < totalLine && c < static_cast<int>(lines.size()); ++c) {
        platform::GameObject* reel = lines[static_cast<std::size_t>(c)]->gameObject;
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
        if (col != -1 && count >= 2 && col < 5 && wassc[col]) {
            count += 7 * col;
            wassc[col] = false;
        }
        if (count >= 2) callback1();
        else callback3();
        count -= 1;
        if (count < 1) co_return;
        if (count == 1) callback2();  // one interval before the last step
        co_await Wait(dTime);
    }
}

void SlotMachine::StopReel(int column, const std::vector<Tile*>& tiles) {
    ApplyForced(column, tiles, forcedRoll);
    ChangeResult(column, tiles);
    ApplyForced(column, tiles, forcedResult);
    if (column == totalLine - 1) {
        forcedRoll.clear();
        forcedResult.clear();
    }
}

void SlotMachine::ApplyForced(int column, const std::vector<Tile*>& tiles, std::vector<int>& forced) {
    if (forced.size() != 15) return;
    for (std::size_t row = 0; row < tiles.size() && row < 3; ++row)
        tiles[row]->SetTileType(forced[static_cast<std::size_t>(column) * 3 + row]);
}

// ---- after the last reel -----------------------------------------------------------------------

Routine SlotMachine::ChangeColumn(std::vector<Tile*> tiles) {
    keepCheck = false;
    boostOfSpin = -1;
    co_await Wait(1.0);
    if (indexRandom != -1) {
        // Read once: a shuffle still running after a free-spin award keeps drawing, and the
        // evaluation must price the symbol that was spread.
        const int boost = indexRandom;
        std::vector<int> boostedReels;
        for (std::size_t r = 0; r + 2 < tiles.size(); r += 3)
            for (std::size_t k = r; k < r + 3; ++k)
                if (tiles[k]->GetTileType() == boost) {
                    boostedReels.push_back(static_cast<int>(r / 3));
                    break;
                }
        if (static_cast<int>(boostedReels.size()) >= GetColumn(boost)) {
            int scatters = 0;
            for (Tile* t : tiles) scatters += t->GetTileType() == scatterIndex;
            if (scatters >= 3) {
                totalFreeSpins += PayData::totalFreeSpins;
                platform::StartRoutine(this, FXRandom());
                SetFreeSpins(totalFreeSpins);
                co_await Wait(PayData::timeShowChoise);
            }
            // Spread the boost symbol over every reel that shows it, one cell at a time.
            keepCheck = true;
            boostOfSpin = boost;
            for (int reel : boostedReels)
                for (int row = 0; row < 3; ++row) {
                    Tile* t = tiles[static_cast<std::size_t>(reel * 3 + row)];
                    if (t->GetTileType() == boost) continue;
                    t->SetTileType(boost);
                    if (soundRandom.size() > 1) PlayOnce(soundRandom[1]);
                    co_await Wait(0.25);
                }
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
