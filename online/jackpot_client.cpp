// The machine's side of the shared jackpot.
#include "core/slot_machine.h"

namespace slots {

void SlotMachine::SendJackpot(int, bool) {}

}  // namespace slots
