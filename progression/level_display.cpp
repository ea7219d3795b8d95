// The machine's level display.
#include "core/slot_machine.h"

namespace slots {

void SlotMachine::LevelUpdate(int) {}

}  // namespace slots
