// The common close of every feature screen.
#include "core/slot_machine.h"

namespace slots {

void SlotMachine::CloseBonus(TyleStyle) {}

}  // namespace slots
