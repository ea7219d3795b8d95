// The common close of every feature screen: the chest game, the wheel and the risk game.
#include "core/slot_machine.h"

namespace slots {

void SlotMachine::CloseBonus(TyleStyle style) {
    if (payTable) {
        for (const SettingBonus& page : payTable->settingBonus) {
            if (page.tyleStyle != style || !page.bonusObj) continue;
            if (auto* screen = page.bonusObj->GetComponent<platform::Animator>()) screen->SetTrigger("Hide");
            if (mainGame) mainGame->SetTrigger("Show");
            break;
        }
    }
    // Resumes automatic or free spinning where it applies (it looks at inRisk only after its
    // own delay, by which time the risk state below is over).
    AutoSpin();
    if (style == TyleStyle::Wild) {
        if (riskBackground) riskBackground->SetActive(false);
        inRisk = false;
    }
}

}  // namespace slots
