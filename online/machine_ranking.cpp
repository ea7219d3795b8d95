// The machine's side of the ranking screen: opening and closing it.
#include "core/slot_machine.h"
#include "online/ranking_controller.h"
#include "platform/animator.h"

namespace slots {

namespace {
void Fire(platform::GameObject* obj, const char* trigger) {
    if (auto* a = obj ? obj->GetComponent<platform::Animator>() : nullptr) a->SetTrigger(trigger);
}
}  // namespace

void SlotMachine::GetRank() {
    if (mainGame) mainGame->SetTrigger("Hide");
    Fire(ranking, "Show");
    if (RankingController::Instance) RankingController::Instance->PostData("getrank");
}

void SlotMachine::CloseRank() {
    Fire(ranking, "Hide");
    // A feature that opened while the ranking was up keeps the main screen hidden; its own
    // close shows it again.
    if (mainGame && !InFeature()) mainGame->SetTrigger("Show");
}

}  // namespace slots
