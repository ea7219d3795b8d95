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
    if (mainGame) mainGame->SetTrigger("Show");
}

}  // namespace slots
