#pragma once
// The special offer's content: free credits for a player who runs low, so that a balance below
// the smallest bet is never the end of the game. The offer gives the starting balance at most
// once an hour of wall-clock time; the time of the last claim is kept in the settings store, so
// the hour holds across restarts and machines.
#include <cstdint>
#include <string>

#include "platform/animator.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace slots {

class SlotMachine;

class CreditOffer : public platform::Behaviour<CreditOffer> {
public:
    static constexpr double kCredits = 6'000'000;      // the starting balance
    static constexpr std::int64_t kInterval = 3'600;  // seconds of wall clock between two claims
    // Settings key: the wall-clock time of the last claim, seconds since 1970.
    static constexpr const char* kClaimedKey = "offerClaimed";

    platform::Text* amountLabel = nullptr;      // what the offer gives
    platform::Text* waitLabel = nullptr;        // the time until the next claim while it is not due
    platform::Button* claimButton = nullptr;    // "ClaimOffer": clickable exactly while the offer is due
    platform::Animator* panel = nullptr;        // the offer's panel, closed by a claim
    SlotMachine* machine = nullptr;             // handed over by the scene builder; may be absent

    // Seconds of wall clock until the offer can be claimed (0: now). A last claim that lies in
    // the future (the clock was set back) counts as made now: the wait is never over an hour.
    std::int64_t SecondsToNext() const;
    // Credits the offer (a ledger cause of its own) and stores the time when it is due, gives
    // the lines back when the balance had taken them all, and closes the panel. Does nothing
    // (and returns false) when it is not due or there is no machine.
    bool Claim();

    void Awake() override;
    void OnEnable() override;
    // The countdown while the panel is shown; the texts change once a second at most.
    void Update() override;

private:
    void Refresh();
    std::int64_t shownWait_ = -1;
};

}  // namespace slots
