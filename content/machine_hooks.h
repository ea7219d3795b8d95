#pragma once
// The machine's hooks in a machine scene (core/machine_hooks.h): the wild show, the bonus game,
// the screen's effects and the web server's client, as the scene builder made them.
#include "core/machine_hooks.h"
#include "core/slot_machine.h"
#include "features/fairy_controller.h"
#include "features/poker_controller.h"
#include "features/wheel_controller.h"
#include "online/ranking_controller.h"
#include "platform/object.h"

namespace slots::content {

class SceneMachineHooks final : public platform::Behaviour<SceneMachineHooks>, public MachineHooks {
public:
    SlotMachine* machine = nullptr;
    // Each optional: a scene without the part plays without it.
    platform::Ref<FairyController> wildShow;
    platform::Ref<WheelController> bonusGame;
    platform::Ref<RankingController> ranking;
    platform::Ref<PokerController> riskGame;

    void WildMarked() override;
    void OpenBonusGame() override;
    void ResumeRiskGame() override;
    void StartJackpotBurst(platform::GameObject* emitter, float seconds) override;
    void SetFloating(platform::GameObject* obj, bool on) override;
    void ReportJackpot(int add, bool win) override;
    void PostRanking(const char* type) override;
};

}  // namespace slots::content
