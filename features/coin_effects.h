#pragma once
// Two coin effects that touch no game state: a stream of coins flying to the balance, and a
// one-shot coin shower with an optional title.
#include <functional>

#include "platform/animator.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/sound.h"
#include "platform/ui.h"

namespace slots {

class CoinFly : public platform::Behaviour<CoinFly> {
public:
    float inTime = 5;                       // length of the stream in seconds
    platform::GameObject* objFly = nullptr;  // template of one coin
    platform::Transform* startPos = nullptr;  // where the coins come from
    platform::Transform* endPos = nullptr;    // where they fly to
    platform::Vec3 scale{1, 1, 1};           // local scale of every coin
    platform::ClipRef sound;                 // played once per stream
    float counttime = 0;                     // time covered by the coins spawned so far
    long long spawned = 0;                   // coins spawned since the scene began

    // Starts a stream of `intime` seconds: a coin every 0.05 s until the time is covered
    // (61 coins for 3 s). A new stream during one restarts the count.
    void RunAnim(float intime);
    // Starts a 5-second stream; the positions are not used.
    void UpdatePos(platform::Vec3 start, platform::Vec3 end);
    // Spawns one coin and schedules the next while the stream lasts (also called by name).
    void SpawObj();

    // "RunAnim" and "ShowMotion" (the balance count-up's name for it) take the stream's
    // length as a float; "SpawObj" spawns.
    bool OnMessage(std::string_view name, const platform::MessageArg& arg) override;
};

class CoinDrop : public platform::Behaviour<CoinDrop> {
public:
    float delayTime = 1;                         // seconds the shower stays visible
    platform::SpriteRenderer* sr = nullptr;      // own renderer, taken at start
    platform::Animator* animator = nullptr;      // own animator, taken at start
    platform::GameObject* fxTitleObject = nullptr;  // optional title

    void Start() override;
    // Shows the shower and its title for delayTime seconds; nothing without a renderer.
    void ShowMotion();
    void StopMotion();
    void DisplayFxTitle(bool isON);
    platform::RoutineHandle DelayAction(float dTime, std::function<void()> action);

    bool OnMessage(std::string_view name, const platform::MessageArg& arg) override;
};

}  // namespace slots
