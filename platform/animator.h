#pragma once
// Animators: named triggers that play short, table-driven animations of their object.
//
// The scene gives each animator a table of what a trigger does; a trigger without an entry is
// still recorded (headless runs and tests read the records). Actions work on the object's
// `alpha` and scale, and "show"/"hide" switch the object on or off (hide at the end of its
// fade). An entry may end itself: `closeAfter` seconds after its trigger the "Close" entry
// plays, unless another trigger came first.
#include <map>
#include <string>

#include "platform/block_pool.h"
#include "platform/object.h"
#include "platform/routine.h"

namespace platform {

enum class AnimAction { None, Show, Hide, FadeIn, FadeOut, ScaleIn, ScaleOut, Pulse };

struct AnimStep {
    AnimAction action = AnimAction::None;
    float duration = 0.25f;
    float closeAfter = 0;  // > 0: "Close" follows by itself after this many seconds
};

class Animator final : public Behaviour<Animator> {
public:
    std::map<std::string, AnimStep> table;
    float alpha = 1.0f;  // read by the front-end for the object and its children

    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    void Play(const std::string& state) { SetTrigger(state); }
    const std::string& lastTrigger() const { return last_; }
    int TriggerCount(const std::string& name) const;

private:
    RoutineHandle selfClose_;
    std::string last_;
    // (From the block pool: the first trigger of a name takes a node that another left.)
    std::map<std::string, int, std::less<>, PoolAllocator<std::pair<const std::string, int>>> counts_;
};

}  // namespace platform
