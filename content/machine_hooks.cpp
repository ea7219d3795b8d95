/*
 * Passes the machine's events on to the scene's parts; the optional ones are filled in last during
 * the scene's build, and a call for one still unset is dropped without telling the caller.
 */
#include "content/machine_hooks.h"

#include "online/jackpot_client.h"
#include "presentation/screen_effects.h"

namespace slots::content {

void SceneMachineHooks::WildMarked() {
    if (wildShow) wildShow->WildShow(0);
}

void SceneMachineHooks::OpenBonusGame() {
    if (bonusGame) bonusGame->OpenWheel();
}

void SceneMachineHooks::ResumeRiskGame() {
    if (riskGame) riskGame->Resume();
}

// The slots:: prefix picks the free function; the bare name would find this method and recurse
// without end. SetFloating below needs it too.
void SceneMachineHooks::StartJackpotBurst(platform::GameObject* emitter, float seconds) {
    slots::StartJackpotBurst(emitter, seconds);
}

void SceneMachineHooks::SetFloating(platform::GameObject* obj, bool on) { slots::SetFloating(obj, on); }

// The report starts from a dereferenced machine, so the pointer is tested first.
void SceneMachineHooks::ReportJackpot(int add, bool win) {
    if (machine) StartJackpotReport(*machine, add, win);
}

void SceneMachineHooks::PostRanking(const char* type) {
    if (ranking) ranking->PostData(type);
}

}  // namespace slots::content
