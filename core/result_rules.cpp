// The result rules: permission flags per spin and the rewrite of each stopping reel.
#include "core/slot_machine.h"

namespace slots {

void SlotMachine::RandomStateResult() {}
int SlotMachine::RandomType() { return 0; }
int SlotMachine::GetColumn(int) const { return 3; }
void SlotMachine::ChangeResult(int, const std::vector<Tile*>&) {}

}  // namespace slots
