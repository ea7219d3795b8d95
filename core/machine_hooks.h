#pragma once
// What the machine asks of the parts of the game above it: the wild show and the bonus game
// (feature screens), two effects of the screen's widgets, and the web server's client. The
// scene builder hands the machine an implementation that knows those parts; the machine itself
// includes none of them. A machine without hooks plays without them.
#include "platform/object.h"

namespace slots {

class MachineHooks {
public:
    virtual ~MachineHooks() = default;

    // A wild cell was marked: the wild show may fly.
    virtual void WildMarked() = 0;
    // The bonus won opens the game of the bonus screen (the wheel, or the chests); a chest game
    // the machine saved goes on where it stood.
    virtual void OpenBonusGame() = 0;
    // The risk game the machine saved goes on (its screen is open): its stake and pot, and a
    // card decided before the restart is dealt again.
    virtual void ResumeRiskGame() = 0;
    // The jackpot's burst of coins from `emitter`, for `seconds`.
    virtual void StartJackpotBurst(platform::GameObject* emitter, float seconds) = 0;
    // Switches the gentle floating motion of `obj` off or on.
    virtual void SetFloating(platform::GameObject* obj, bool on) = 0;
    // Reports a spin's contribution `add` to the shared jackpot, or a jackpot won (`win`); the
    // reply shows the pool, and credits it for a win.
    virtual void ReportJackpot(int add, bool win) = 0;
    // Posts the player's record to the ranking: "update", or "getrank" to ask for the ranking.
    virtual void PostRanking(const char* type) = 0;
};

}  // namespace slots
