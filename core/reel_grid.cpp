// The reel grid: five reels of seven cells, built at start-up.
#include "core/slot_machine.h"

namespace slots {

void SlotMachine::BuildGrid() {}

void SlotMachine::ClearChoice() {}

}  // namespace slots
