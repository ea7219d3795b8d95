#pragma once
// The reality check: after every "realityCheckMinutes" of play (0: off, 30, 60 or 120; 60 by
// default) a panel tells the time played and the session's net result, with Continue and
// Lobby. Play and autoplay wait while it shows; a spin under way plays out first. The
// session is this run of the game: its time and result go on across machines.
#include <cstdint>
#include <string>

#include "platform/animator.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "screens/player_settings.h"

namespace slots {

class SlotMachine;

class RealityCheck : public platform::Behaviour<RealityCheck> {
public:
    static constexpr const char* kMinutesKey = kRealityCheckMinutesKey;  // set in the settings panel
    static constexpr int kDefaultMinutes = kDefaultRealityCheckMinutes;

    SlotMachine* machine = nullptr;
    platform::Animator* panel = nullptr;
    platform::Text* playedLabel = nullptr;
    platform::Text* resultLabel = nullptr;

    // The interval the setting asks for, in minutes; 0 when off (an unknown value reads as
    // the default).
    static int IntervalMinutes();
    // "1 h 05 min", "25 min".
    static std::string PlayedText(double seconds);

    bool Showing() const { return showing_; }
    double PlayedSeconds() const;  // this session's play so far
    double NetResult() const;      // this session's wins less its stakes so far

    void Continue();
    void Lobby();

    void Start() override;
    void Update() override;

private:
    void Show();
    double MachineNet() const;
    bool showing_ = false;
    double seenNet_ = 0;  // the machine's net already counted into the session
};

}  // namespace slots
