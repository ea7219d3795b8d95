// Settling a spin: paylines, stake or free spin, win, and what follows.
#include "core/slot_machine.h"

namespace slots {

void SlotMachine::FindMatch(int, int) {}
void SlotMachine::DisplayHighlight(int, int, bool) {}
void SlotMachine::ClearHighlight(bool) {}
platform::ClipRef SlotMachine::SoundBonus(TyleStyle) const { return nullptr; }
bool SlotMachine::CheckBonus(int) const { return false; }
platform::Routine SlotMachine::FXRandom() { co_return; }
platform::Routine SlotMachine::FXBooster(platform::Transform*) { co_return; }

}  // namespace slots
