#include "features/bonus_controller.h"

#include "platform/format.h"

#include <string>

#include "core/engine_random.h"
#include "core/slot_machine.h"
#include "features/delay_action.h"
#include "features/fairy_controller.h"
#include "platform/picture_sequence.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace slots {

using platform::GameObject;


namespace {

constexpr float kCloseDelay = 3.0f;

// The parts of a chest, by position; any of them may be missing in a broken scene.
GameObject* Part(GameObject* obj, int index) {
    if (!obj) return nullptr;
    platform::Transform* t = obj->transform.GetChild(index);
    return t ? t->gameObject : nullptr;
}
GameObject* ClosedLook(GameObject* chest) { return Part(chest, 0); }
GameObject* OpenLook(GameObject* chest) { return Part(chest, 1); }
GameObject* PrizeLabel(GameObject* chest) { return Part(OpenLook(chest), 0); }
GameObject* EmptyMarker(GameObject* chest) { return Part(OpenLook(chest), 1); }

void SetShown(GameObject* obj, bool shown) {
    if (obj) obj->SetActive(shown);
}

// Turns the open look's picture sequence to `folder` when the open look is showing.
void PlayOpenLook(GameObject* chest, const char* folder) {
    GameObject* open = OpenLook(chest);
    if (!open || !open->activeInHierarchy()) return;
    if (auto* gif = open->GetComponent<platform::PictureSequence>()) {
        gif->folder = folder;
        gif->Play();
    }
}

}  // namespace

void BonusController::CloseScreen() {
    if (wildShow) wildShow->WizardMoveOut(true);
    if (machine) machine->CloseBonus(SymbolKind::Bonus);
}

void BonusController::UpdateData() {
    game = rules::ChestGame(0);
    if (!itemBonus || !itemBonus->transform.parent()) return;
    platform::Transform* chests = itemBonus->transform.parent();
    platform::Ref<BonusController> self(this);
    for (int i = 0; i < chests->childCount(); ++i) {
        GameObject* chest = chests->GetChild(i)->gameObject;
        SetShown(ClosedLook(chest), true);
        SetShown(OpenLook(chest), false);
        auto* button = chest->GetComponent<platform::Button>();
        if (!button) continue;
        button->interactable = true;
        button->RemoveAllListeners();
        platform::Ref<GameObject> chestRef(chest);
        button->AddOnClick([self, chestRef] {
            if (self && chestRef) self->Pick(chestRef.get());
        });
    }
    game = rules::ChestGame(chests->childCount());
    // A chest game the machine saved before a restart goes on where it stood: the chests it had
    // opened show their prizes again (credited then, not now) and the rest stay closed.
    if (!machine) return;
    for (const SlotMachine::ChestPickSaved& pick : machine->SavedChestPicks()) {
        platform::Transform* t = chests->GetChild(pick.chest);
        if (!t || game.ended()) break;
        Open(t->gameObject, pick.prize, true);
    }
}

void BonusController::Pick(GameObject* chest) {
    const SlotMachine* m = machine;
    EngineRandom random(platform::Random());
    const int prize = m ? rules::DrawChestPrize(rules::LineBet(m->betIndex), m->activePaylines, random) : 0;
    Open(chest, prize, false);
}

void BonusController::Open(GameObject* chest, int prize, bool resumed) {
    if (game.ended()) return;
    Reveal(chest, prize, resumed);
    if (prize > 0) {
        PlayOpenLook(chest, "Chest/Have");
        SetShown(PrizeLabel(chest), true);
        SetShown(EmptyMarker(chest), false);
    } else {
        PlayOpenLook(chest, "Chest/Empty");
        SetShown(PrizeLabel(chest), false);
        SetShown(EmptyMarker(chest), true);
    }
}

void BonusController::OnSelected(GameObject* chest, int bonus) { Reveal(chest, bonus, false); }

void BonusController::Reveal(GameObject* chest, int bonus, bool resumed) {
    if (game.ended()) return;
    if (!clipTreasure.empty() && !resumed) {
        const std::size_t clip = bonus >= 1 ? 0 : 1;
        if (clip < clipTreasure.size())
            platform::Engine::Current().sound.PlayClipAtPoint(clipTreasure[clip], platform::Vec3{}, 1.0f);
    }
    auto reveal = [chest, bonus] {
        if (!chest) return;
        if (auto* b = chest->GetComponent<platform::Button>()) b->interactable = false;
        if (GameObject* label = PrizeLabel(chest))
            if (auto* text = label->GetComponent<platform::Text>()) text->text = platform::FormatMoney(bonus);
        SetShown(ClosedLook(chest), false);
        SetShown(OpenLook(chest), true);
    };
    SlotMachine* m = machine;
    // Saved before it shows: with its credit in one write (an empty chest's at once).
    if (m && !resumed && chest) m->SaveChestPick(chest->transform.GetSiblingIndex(), bonus);
    const rules::ChestGame::Opened opened = game.Open(bonus);
    reveal();
    if (opened.ended && opened.credit == 0) {
        // An empty chest (or a pick with none left) ends the game with what was won so far.
        DelayAction(kCloseDelay, [this] {
            if (machine) machine->SetWin(game.total());
            CloseScreen();
        });
        return;
    }
    // Each prize is credited as it is found (a chest a restart shows again was credited then).
    if (m && !resumed) m->SetMoney(m->money + opened.credit, MoneyCause::Chest);
    if (!opened.ended) return;
    // Every chest held a prize: the total shows at once (it was credited chest by chest).
    if (m) m->SetWin(game.total());
    DelayAction(kCloseDelay, [this] { CloseScreen(); });
}

platform::RoutineHandle BonusController::DelayAction(float dTime, std::function<void()> action) {
    return DelayActionOn(this, dTime, std::move(action));
}

bool BonusController::OnMessage(std::string_view name, const platform::MessageArg&) {
    if (name != "UpdateData") return false;
    UpdateData();
    return true;
}

}  // namespace slots
