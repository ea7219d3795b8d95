// The spin: from the press to the stopped grid, and the auto loop.
#include "core/slot_machine.h"
#include "platform/engine.h"

namespace slots {

void SlotMachine::OnSpinPress(bool) {}
void SlotMachine::DoSpin() {}
void SlotMachine::ToggleAuto() {}
void SlotMachine::Spin() {}
void SlotMachine::AutoSpin() {}
void SlotMachine::ExitGame() { platform::Engine::Current().quitRequested = true; }

namespace {
platform::Routine RunLater(float dTime, std::function<void()> action) {
    co_await platform::Wait(dTime);
    action();
}
}  // namespace

platform::RoutineHandle SlotMachine::DelayAction(float dTime, std::function<void()> action) {
    return platform::StartRoutine(this, RunLater(dTime, std::move(action)));
}

}  // namespace slots
