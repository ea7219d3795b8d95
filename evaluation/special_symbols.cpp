// The symbols that do more than pay on a line: scatters, the bonus and other symbols, and five
// wilds on a payline.
#include "core/reel.h"
#include "core/slot_machine.h"
#include "platform/picture_sequence.h"
#include "platform/engine.h"
#include "platform/scene.h"

namespace slots {

platform::ClipRef SlotMachine::SoundBonus(SymbolKind style) const {
    if (!payTable) return nullptr;
    for (auto& s : payTable->settingPays)
        if (s.kind == style) return s.soundCash;
    return nullptr;
}

bool SlotMachine::CheckBonus(int bonus) const {
    return bonus >= 3 && payTable && payTable->FeatureScreen(SymbolKind::Bonus) != nullptr;
}

void SlotMachine::MarkCells(int baseX, int baseY, int symbol, float seconds) {
    for (int row = 0; row < 3; ++row)
        for (int reel = 0; reel < 5; ++reel)
            if (SymbolCell* t = Cell(baseX, baseY, reel, row); t->GetSymbol() == symbol) t->ShowChoice(seconds);
}

void SlotMachine::ScatterRule(const rules::Settlement& settled, int baseX, int baseY) {
    if (settled.census.scatters >= 3) {
        // Awards add to free spins still left; the spin just played was already taken off.
        totalFreeSpins += settled.freeSpinsAwarded;
        // Won afresh, the boost symbol the settlement drew holds from now on; the shuffle shows it.
        if (boostDrawn_ >= 0) indexRandom = boostDrawn_;
        platform::StartRoutine(this, FXRandom(boostDrawn_));
        SetFreeSpins(totalFreeSpins);
        scatterChoiceRoutine.Stop();
        scatterChoiceRoutine =
            DelayAction(1.0f, [this, baseX, baseY] { MarkCells(baseX, baseY, scatterIndex, PayData::timeShowChoice); });
    } else if (settled.census.scatters == 2) {
        // The win shows the line win plus the award; only the award is credited here, and only
        // the award is new to a free-spin series' total.
        RaiseWin(lastWin + settled.twoScatterAward);
        SetMoney(money + settled.twoScatterAward, MoneyCause::TwoScatter);
    }
}

int SlotMachine::OtherRule() {
    int started = 0;
    if (!payTable) return 0;
    for (auto& page : payTable->settingBonus) {
        if (page.kind != SymbolKind::Other || !page.bonusObj) continue;
        platform::Transform* display = &page.bonusObj->transform;
        platform::Transform* container = display->GetChild(3);
        if (container) {
            const platform::Vec3 at = container->position();
            container->SetPosition({0, 0, at.z});
            if (platform::Transform* anchor = container->GetChild(7))
                if (platform::Transform* announcement = display->GetChild(0)) announcement->SetPosition(anchor->position());
        }
        platform::StartRoutine(this, FXBooster(display));
        ++started;
    }
    return started;
}

void SlotMachine::BonusRule(int totalBonus, int baseX, int baseY) {
    if (totalBonus < 3) return;
    MarkCells(baseX, baseY, bonusIndex, PayData::timeShowChoice);
    if (auto clip = SoundBonus(SymbolKind::Bonus)) PlayOnce(clip);
    // Only a machine that can open its bonus screen locks the spin button for it; elsewhere the
    // announcement would lock it for good.
    if (!payTable || !payTable->FeatureScreen(SymbolKind::Bonus)) return;
    OpenBonusScreen();
}

void SlotMachine::JackpotRule() {
    if (!effectWin.empty() && effectWin[0] && hooks) hooks->StartJackpotBurst(effectWin[0], 2 * PayData::timeShowChoice);
    if (pathTextWin.size() >= 5 && fxImage) {
        if (auto* gif = fxImage->GetComponentInChildren<platform::PictureSequence>(true)) gif->folder = pathTextWin[4];
        fxImage->SetActive(true);
    }
    SendJackpot(0, true);
}

}  // namespace slots
