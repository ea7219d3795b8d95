#pragma once
// The chest pick game on the bonus screen: open chests one by one; a prize is credited at
// once, an empty chest ends the game; the total is shown and the screen closes 3 s later.
#include <functional>
#include <vector>

#include "platform/object.h"
#include "platform/routine.h"
#include "platform/sound.h"
#include "rules/chest_game.h"

namespace slots {

class FairyController;
class SlotMachine;

class BonusController : public platform::Behaviour<BonusController> {
public:
    // One of the chests; every child of its parent is a chest. A chest is a button with
    // child 0 the closed look and child 1 the open look (a picture sequence), whose child 0 is the
    // prize label and child 1 the empty marker.
    platform::GameObject* itemBonus = nullptr;
    std::vector<platform::ClipRef> clipTreasure;  // 0: a prize, 1: an empty chest; empty: silent
    // The game on this opening of the screen (rules/chest_game.h): picks left (-1 once an
    // empty chest ended it) and the prizes found.
    rules::ChestGame game;
    // Handed over by the scene builder: the machine the prizes are drawn for and credited to,
    // and the wild show that flies when the game ends; either may be absent.
    SlotMachine* machine = nullptr;
    FairyController* wildShow = nullptr;

    // Prepares a new game: every chest closed and clickable, count = number of chests; then the
    // chests the machine's saved chest game had opened are shown open again. Runs on every
    // opening of the chest screen, before the first pick.
    void UpdateData();
    // Reveals `chest` holding `bonus` (0: empty) and advances the game; ignored once ended.
    void OnSelected(platform::GameObject* chest, int bonus);
    // Runs `action` after dTime seconds of game time, unless this object is switched off first.
    platform::RoutineHandle DelayAction(float dTime, std::function<void()> action);

    bool OnMessage(std::string_view name, const platform::MessageArg& arg) override;

private:
    void Pick(platform::GameObject* chest);
    // Opens `chest` holding `prize`: its look, the game's count and total, the close when it
    // ends; `resumed`: a chest opened before a restart, shown again silently and not credited.
    void Open(platform::GameObject* chest, int prize, bool resumed);
    void Reveal(platform::GameObject* chest, int bonus, bool resumed);
    void CloseScreen();
};

}  // namespace slots
