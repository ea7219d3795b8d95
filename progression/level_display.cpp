// The machine's level display: level, progress text and bar.
#include <algorithm>

#include "core/slot_machine.h"
#include "progression/experience.h"

namespace slots {

void SlotMachine::LevelUpdate(std::int64_t exp) {
    Experience* xp = experience;
    if (!xp) return;
    xp->GainExp(exp);
    if (LevelName) LevelName->text = std::to_string(xp->vLevel);
    if (LevelProcess) LevelProcess->text = std::to_string(xp->vCurrExp) + "/" + std::to_string(xp->vExpLeft);
    if (processLevel)
        processLevel->fillAmount =
            std::clamp(static_cast<float>(xp->vCurrExp) / static_cast<float>(xp->vExpLeft), 0.0f, 1.0f);
    // The new level and experience go to the ranking.
    if (hooks) hooks->PostRanking("update");
}

}  // namespace slots
